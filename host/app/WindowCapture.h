// A picture of a top-level window as the system has drawn it, frame and caption included.
#pragma once

#include <string>

namespace maxhost::ui {

// Lets the window finish painting (the host's message loop, then one message to the window so a
// dialog that draws on every message draws once more), copies its pixels and writes them to
// `path` as a 24-bit BMP. "" on success, else what went wrong. Only the Windows build has pixels:
// the stand-in records drawing but paints none.
std::string CaptureWindow(const std::string& caption, const std::string& path);

}  // namespace maxhost::ui
