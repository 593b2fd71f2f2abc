// Keyboard focus, activation and visibility.
#include "Window.h"

namespace standin {
namespace {

// Tracks one focused and one active window and sends the messages that announce changes to either.
// SetFocus activates the target's top-level window before it moves the focus, and ShowWindow uses
// the same two paths when it shows or hides a window. A message handler may destroy windows or
// move the focus, so handles are looked up again after a send. ForgetFocus drops a dying window
// from the shared state without sending anything.
HWND g_focus = nullptr;
HWND g_active = nullptr;

// Climbs while WS_CHILD is set. If a parent is gone, the last window found is the answer; an
// unknown handle gives null.
HWND topLevelOf(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    while (w && (w->style & WS_CHILD)) {
        WindowPtr p = Find(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->handle : nullptr;
}

void activate(HWND top) {
    if (top == g_active) return;
    HWND old = g_active;
    // Set before the messages go out, so a nested call for the same window returns at once.
    g_active = top;
    if (Find(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    if (Find(top)) SendMessageA(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

}  // namespace

void ForgetFocus(HWND dying) {
    if (g_focus == dying) g_focus = nullptr;
    if (g_active == dying) g_active = nullptr;
    for (HWND top : TopLevelWindows()) {
        if (auto t = Find(top); t && t->lastFocus == dying) t->lastFocus = nullptr;
    }
}

}  // namespace standin

using namespace standin;

extern "C" HWND WINAPI GetFocus(void) { return Find(g_focus) ? g_focus : nullptr; }

extern "C" HWND WINAPI SetFocus(HWND hWnd) {
    HWND previous = GetFocus();
    if (!hWnd) {
        g_focus = nullptr;
        if (previous) SendMessageA(previous, WM_KILLFOCUS, 0, 0);
        return previous;
    }
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hWnd == previous) return previous;
    // A disabled window, or one inside a disabled window, cannot take the focus.
    for (WindowPtr a = w; a; a = (a->style & WS_CHILD) ? Find(a->parent) : nullptr) {
        if (a->style & WS_DISABLED) return nullptr;
    }
    activate(topLevelOf(hWnd));
    if (!Find(hWnd)) return nullptr;
    // A WM_ACTIVATE handler may have moved the focus, so the earlier value can be stale.
    previous = GetFocus();
    if (hWnd == previous) return previous;
    g_focus = hWnd;
    if (WindowPtr top = Find(topLevelOf(hWnd)); top && top->kind == WindowKind::Dialog && top->handle != hWnd) {
        top->lastFocus = hWnd;
    }
    if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed hWnd.
    if (g_focus == hWnd && Find(hWnd)) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = nCmdShow != SW_HIDE;
    if (show != wasVisible) {
        SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Find(hWnd)) return wasVisible ? TRUE : FALSE;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
            HWND focus = GetFocus();
            // Climbs from the focused window to see whether it is hWnd or lies inside it; only
            // then must the focus leave.
            for (WindowPtr f = Find(focus); f; f = (f->style & WS_CHILD) ? Find(f->parent) : nullptr) {
                if (f->handle == hWnd) {
                    SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
                    break;
                }
            }
        }
    }
    // Showing a top-level window normally also activates it.
    bool activates =
        nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW || nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWMAXIMIZED;
    if (activates && !(w->style & WS_CHILD)) {
        activate(hWnd);
        // Dialogs are left out, and a focus that an activation handler has set is kept.
        if (w->kind != WindowKind::Dialog && Find(hWnd) && !GetFocus()) SetFocus(hWnd);
    }
    return wasVisible ? TRUE : FALSE;
}
