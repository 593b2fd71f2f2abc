// A path in the system's temporary folder that no other test process uses: the name with this
// process's id, so suites of two checkouts (or two runs) on one machine never share a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

inline std::filesystem::path UniqueTempPath(std::string_view name) {
#ifdef _WIN32
    const long long pid = _getpid();
#else
    const long long pid = getpid();
#endif
    const std::filesystem::path named(name);
    return std::filesystem::temp_directory_path() /
           (named.stem().string() + "-" + std::to_string(pid) + named.extension().string());
}
