// TempDir and whole-file helpers.
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <process.h>
#define KORVANE_GETPID _getpid
#else
#include <unistd.h>
#define KORVANE_GETPID getpid
#endif

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The process id separates test programs running side by side, and the serial separates
    // folders made in the same clock tick of one process.
    root = std::filesystem::temp_directory_path() / ("meshfile-test-" + std::to_string(KORVANE_GETPID()) + "-" +
                                                     std::to_string(stamp) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(root);
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor, which would
    // end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempDir::Path(const std::string& name) const { return (root / name).string(); }

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The iterator pair fills the vector byte by byte up to the end of the file; a file that
    // cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
