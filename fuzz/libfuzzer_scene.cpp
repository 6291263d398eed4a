// libFuzzer's entry for the scene and template loader (built by the fuzz preset).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SceneInput(data, size);
    return 0;
}
