// The Static and Edit classes: text holders. A static without SS_NOTIFY is transparent to
// the mouse, so its parent gets the pointer messages over it.
#include "Gdi.h"
#include "Window.h"

namespace standin {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(hwnd);
    if (!w) return 0;
    bool notify = (w->style & SS_NOTIFY) != 0;
    switch (msg) {
    case WM_NCHITTEST: return notify ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (notify) NotifyParent(*w, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notify) NotifyParent(*w, STN_DBLCLK);
        return 0;
    default: return ControlDefProc(*w, hwnd, msg, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        if (w->parent) NotifyParent(*w, EN_CHANGE);
        return r;
    }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    default: return ControlDefProc(*w, hwnd, msg, wParam, lParam);
    }
}

}  // namespace standin
