// libFuzzer's entry for the input script reader (built by the fuzz preset).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputScriptInput(data, size);
    return 0;
}
