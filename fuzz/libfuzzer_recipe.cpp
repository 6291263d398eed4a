// libFuzzer's entry for the sound recipe reader and synthesiser (built by the fuzz preset).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RecipeInput(data, size);
    return 0;
}
