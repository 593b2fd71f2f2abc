# cmake -DINPUT=file.res -DOUTPUT=file.cpp -P EmbedResources.cmake
# Writes the compiled resources as a byte array that registers itself with the win32 stand-in
# when its module loads and unregisters when it unloads.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} by EmbedResources.cmake; do not edit.
#include \"ModuleResources.h\"

namespace {

// DWORD-aligned, as a resource file's entries are.
alignas(4) const unsigned char kResources[] = {
    ${bytes}
};

const standin::ModuleResources kRegistration(kResources, sizeof kResources);

}  // namespace
")
