// PlatformRawFile: the RawFile backend of the platform being built for.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#include "meshfile/Win32RawFile.h"
#else
#include "meshfile/PosixRawFile.h"
#endif

namespace meshfile {

#ifdef _WIN32
using PlatformRawFile = Win32RawFile;
#else
using PlatformRawFile = PosixRawFile;
#endif

// The system's text for an error code a PlatformRawFile returned (strerror / FormatMessage),
// in lower case without a trailing period, e.g. "no such file or directory".
std::string SystemErrorText(int32_t code);

}  // namespace meshfile
