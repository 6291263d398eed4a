// libFuzzer's entry for the animation clip and controller loaders (built by the fuzz preset).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ClipInput(data, size);
    return 0;
}
