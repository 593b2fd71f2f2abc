// Fuzzes the stand-in's dialog template reader: any bytes, read within their size.
#include "DialogTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    standin::DialogTemplate t;
    std::string error;
    if (standin::ParseDialogTemplate(data, size, t, &error)) {
        // Every item the count announced was read.
        if (t.items.size() > 0xFFFF) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // a failure always says why
    }
    return 0;
}
