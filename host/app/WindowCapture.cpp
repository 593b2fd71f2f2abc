// Window pictures through GDI: the window's DC copied into a 32-bit DIB, written as a BMP.
#include "WindowCapture.h"

#include <UiAutomation.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace maxhost::ui {

#ifdef _WIN32
namespace {

void Put16(std::vector<char>& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::vector<char>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// BITMAPFILEHEADER, BITMAPINFOHEADER (bottom-up rows, 24 bits), the rows padded to 4 bytes.
std::vector<char> Bmp(const uint8_t* bgra, int width, int height) {
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = stride * static_cast<uint32_t>(height);
    std::vector<char> out;
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + pixels);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i) Put32(out, i == 1 ? pixels : 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = bgra + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<char>(row[x * 4]));
            out.push_back(static_cast<char>(row[x * 4 + 1]));
            out.push_back(static_cast<char>(row[x * 4 + 2]));
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace
#endif

std::string CaptureWindow(const std::string& caption, const std::string& path) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) return "no window with the caption \"" + caption + "\"";
#ifdef _WIN32
    uiauto::PumpMessages();
    SendMessageA(window, WM_NULL, 0, 0);
    GdiFlush();
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return "the window \"" + caption + "\" has no area";

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC source = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string error;
    if (!source || !memory || !dib || !bits) {
        error = "cannot make a picture of the window \"" + caption + "\"";
    } else {
        HGDIOBJ old = SelectObject(memory, dib);
        if (!BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY))
            error = "cannot copy the pixels of the window \"" + caption + "\"";
        GdiFlush();
        SelectObject(memory, old);
    }
    if (error.empty()) {
        std::vector<char> bmp = Bmp(static_cast<const uint8_t*>(bits), width, height);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
        if (!out.flush()) error = "cannot write " + path;
    }
    if (dib) DeleteObject(dib);
    if (memory) DeleteDC(memory);
    if (source) ReleaseDC(window, source);
    return error;
#else
    (void)path;
    return "the stand-in draws no pixels; pictures of windows come from the Windows build";
#endif
}

}  // namespace maxhost::ui
