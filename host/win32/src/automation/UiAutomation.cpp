// Driving windows as a user would, with Win32 calls only, so that the same code works on the
// stand-in and on real Windows.
#include "UiAutomation.h"

#include <cstring>

namespace uiauto {
namespace {

bool usable(HWND w) { return w && IsWindow(w) && IsWindowEnabled(w) && IsWindowVisible(w); }

LPARAM clientPoint(HWND target, POINT screen) {
    POINT p = screen;
    ScreenToClient(target, &p);
    return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y));
}

// The window a mouse message at this point goes to; null when nothing takes it.
HWND target(int x, int y) {
    SetCursorPos(x, y);
    POINT p{x, y};
    HWND w = WindowFromPoint(p);
    if (!w || !IsWindowEnabled(w)) return nullptr;
    return w;
}

std::string windowText(HWND w) {
    int n = GetWindowTextLengthA(w);
    std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    int got = GetWindowTextA(w, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

}  // namespace

HWND FindTopLevelWindow(const char* caption) { return caption ? FindWindowA(nullptr, caption) : nullptr; }

bool SetPointer(int x, int y) { return SetCursorPos(x, y) != FALSE; }

POINT Pointer() {
    POINT p{0, 0};
    GetCursorPos(&p);
    return p;
}

bool ClickControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (!usable(control)) return false;
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
}

bool ClickControlByText(HWND dialog, const char* text) {
    if (!text || !IsWindow(dialog)) return false;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (windowText(c) == text) {
            if (!usable(c)) return false;
            SendMessageA(c, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

bool SelectListItems(HWND list, const std::vector<int>& items) {
    if (!usable(list)) return false;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i : items) {
        if (i < 0 || i >= count) return false;
    }
    SetFocus(list);
    LONG style = GetWindowLongA(list, GWL_STYLE);
    if (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        for (int i : items) SendMessageA(list, LB_SETSEL, TRUE, i);
    } else {
        SendMessageA(list, LB_SETCURSEL, items.empty() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(items.front()),
                     0);
    }
    if ((style & LBS_NOTIFY) && IsWindow(list)) {
        SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }
    return true;
}

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> out;
    if (!IsWindow(list)) return out;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT len = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (len < 0) break;
        std::string s(static_cast<size_t>(len) + 1, '\0');
        LRESULT got = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(got > 0 ? static_cast<size_t>(got) : 0);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<int> ListSelection(HWND list) {
    std::vector<int> out;
    if (!IsWindow(list)) return out;
    LRESULT n = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (n == LB_ERR) {
        LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel != LB_ERR) out.push_back(static_cast<int>(sel));
        return out;
    }
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    LRESULT got = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(out.data()));
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

HWND MovePointer(int x, int y) {
    HWND w = target(x, y);
    if (!w) return nullptr;
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    if (IsWindow(w)) SendMessageA(w, WM_MOUSEMOVE, 0, clientPoint(w, POINT{x, y}));
    return w;
}

HWND ClickAt(int x, int y) {
    HWND w = target(x, y);
    if (!w) return nullptr;
    POINT p{x, y};
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(w, p));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONUP, 0, clientPoint(w, p));
    return w;
}

HWND DoubleClickAt(int x, int y) {
    HWND w = target(x, y);
    if (!w) return nullptr;
    POINT p{x, y};
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(w, p));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONUP, 0, clientPoint(w, p));
    // The second press arrives as WM_LBUTTONDBLCLK only in a class with CS_DBLCLKS.
    UINT second = (GetClassLongPtrA(w, GCL_STYLE) & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    if (IsWindow(w)) SendMessageA(w, second, MK_LBUTTON, clientPoint(w, p));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONUP, 0, clientPoint(w, p));
    return w;
}

POINT CenterOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool SendClose(HWND window) {
    if (!IsWindow(window)) return false;
    SendMessageA(window, WM_CLOSE, 0, 0);
    return true;
}

void PumpMessages() {
    MSG m;
    // Bounded: a window that keeps posting must not hang a test.
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

#ifdef _WIN32
bool CursorInfo(HCURSOR cursor, POINT* hotSpot, SIZE* size) {
    ICONINFO info{};
    if (!cursor || !GetIconInfo(cursor, &info)) return false;
    if (hotSpot) *hotSpot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    if (size) {
        BITMAP bm{};
        HBITMAP source = info.hbmColor ? info.hbmColor : info.hbmMask;
        GetObjectA(source, sizeof bm, &bm);
        *size = SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return true;
}
#endif

}  // namespace uiauto
