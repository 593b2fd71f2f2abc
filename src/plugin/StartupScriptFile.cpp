// Finding and writing the start-up script at theUtility's startupScriptPath.
#include <cstdio>
#include <exception>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "gateway/Korvane.h"
#include "gateway/Messages.h"
#include "plugin/StartupScriptText.h"

namespace KRV {

bool Korvane::StartupScriptExists() {
    try {
        // A folder of that name is no script; POSIX would open it for reading, Windows not.
        std::error_code error;
        if (std::filesystem::is_directory(startupScriptPath, error)) return false;
#ifdef _WIN32
        std::FILE* file = std::fopen(startupScriptPath.c_str(), "rb");
        const bool opened = file != nullptr;
        if (file) std::fclose(file);
        return opened;
#else
        // Without O_NONBLOCK a named pipe at the path would hold the host's start until some
        // writer opened it.
        const int file = open(startupScriptPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0) return false;
        close(file);
        return true;
#endif
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    } catch (...) {
        ShowMessage("Unknown file i/o error during Korvane boot\nKorvane will not be loaded");
    }
    return false;
}

bool Korvane::WriteStartupScript() {
    try {
        // Binary, so that the CR LF line ends are stored as they stand on every platform.
        std::FILE* file = std::fopen(startupScriptPath.c_str(), "wb");
        if (!file) return false;
        const std::string& text = StartupScriptText();
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        const bool closed = std::fclose(file) == 0;
        if (written && closed) return true;
        // A cut-short script would count as present at every later start and never be
        // repaired: take it away (a plain file only, never a device) and report the
        // failure.
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(startupScriptPath, error)))
            std::filesystem::remove(startupScriptPath, error);
        return false;
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    } catch (...) {
        ShowMessage("Unknown file i/o exception\nKorvane will not be loaded");
    }
    return false;
}

}  // namespace KRV
