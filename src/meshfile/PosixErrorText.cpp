// SystemErrorText on POSIX: strerror's text, lower-cased at its start.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "meshfile/PlatformRawFile.h"

namespace meshfile {

std::string SystemErrorText(int32_t code) {
    if (code == PosixRawFile::kEndOfFile) return "end of file";
    if (code == PosixRawFile::kNotRegularFile) return "not a regular file";
    if (code == PosixRawFile::kSharingViolation) return "the file is in use by another program (sharing violation)";
    char buffer[256] = {0};
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    std::string result = text ? text : "";
    if (result.empty()) result = "error " + std::to_string(code);
    if (result.size() > 1 && std::isupper(static_cast<unsigned char>(result[0])) &&
        !std::isupper(static_cast<unsigned char>(result[1])))
        result[0] = char(std::tolower(static_cast<unsigned char>(result[0])));
    return result;
}

}  // namespace meshfile
