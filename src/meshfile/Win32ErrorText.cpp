// SystemErrorText on Windows: FormatMessage's text, lower-cased at its start, without the
// trailing period and line end.
#include <windows.h>

#include <cctype>

#include "meshfile/PlatformRawFile.h"

namespace meshfile {

std::string SystemErrorText(int32_t code) {
    if (code == Win32RawFile::kEndOfFile) return "end of file";
    if (code == Win32RawFile::kNotRegularFile) return "not a regular file";
    char buffer[512] = {0};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        DWORD(code), 0, buffer, sizeof buffer, nullptr);
    std::string result(buffer, length);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    if (result.empty()) return "error " + std::to_string(code);
    if (result.size() > 1 && std::isupper(static_cast<unsigned char>(result[0])) &&
        !std::isupper(static_cast<unsigned char>(result[1])))
        result[0] = char(std::tolower(static_cast<unsigned char>(result[0])));
    return result;
}

}  // namespace meshfile
