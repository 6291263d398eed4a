// libFuzzer's entry for the save store's read path (built by the fuzz preset).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SaveInput(data, size);
    return 0;
}
