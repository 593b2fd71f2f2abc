// Frame widths the stand-in gives each window style: fixed, documented values.
#ifndef KORVANE_WIN32_STANDIN_FRAME_H
#define KORVANE_WIN32_STANDIN_FRAME_H

#include <windows.h>

namespace standin {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kCaptionHeight = 19;

// The distances from the window rectangle to the client area for a style.
RECT FrameInsets(DWORD style, DWORD exStyle);

}  // namespace standin

#endif
