// Sent and posted messages. SendMessage calls the target's procedure at once (so it
// re-enters); posted messages wait in one queue until a message loop takes them, and then the
// pointer's input, a WM_MOUSEMOVE made when the message is taken.
#include "Window.h"

#include <deque>
#include <optional>

namespace standin {
namespace {

std::deque<MSG>& queue() {
    static std::deque<MSG> q;
    return q;
}

bool matches(const MSG& m, HWND hwnd, UINT low, UINT high) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (low == 0 && high == 0) return true;
    return m.message >= low && m.message <= high;
}

std::optional<POINT>& pendingMove() {
    static std::optional<POINT> p;
    return p;
}

// The pending pointer move as a message to the window now under the pointer. A move over no
// window, or over a disabled one, is dropped when it is taken.
bool takeMove(LPMSG out, HWND hwnd, UINT low, UINT high, bool remove) {
    auto& pending = pendingMove();
    if (!pending) return false;
    POINT screen = *pending;
    LRESULT hit = HTNOWHERE;
    HWND target = MouseTarget(screen, &hit);
    if (!target || hit == HTERROR) {
        pending.reset();
        return false;
    }
    MSG m{};
    m.hwnd = target;
    m.message = WM_MOUSEMOVE;
    m.pt = screen;
    POINT client = screen;
    ScreenToClient(target, &client);
    m.lParam = MAKELPARAM(static_cast<short>(client.x), static_cast<short>(client.y));
    if (!matches(m, hwnd, low, high)) return false;
    if (!remove) {
        *out = m;
        return true;
    }
    pending.reset();
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
    if (!Find(target)) return false;
    *out = m;
    return true;
}

bool take(LPMSG out, HWND hwnd, UINT low, UINT high, bool remove) {
    auto& q = queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!matches(*it, hwnd, low, high)) continue;
        *out = *it;
        if (remove) q.erase(it);
        return true;
    }
    return takeMove(out, hwnd, low, high, remove);
}

}  // namespace

void QueuePointerMove(POINT screen) { pendingMove() = screen; }

}  // namespace standin

using namespace standin;

extern "C" LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The shared pointer keeps the window's state alive while its procedure runs, even when the
    // procedure destroys the window.
    WNDPROC proc = w->proc;
    return proc ? proc(hWnd, Msg, wParam, lParam) : DefWindowProcA(hWnd, Msg, wParam, lParam);
}

extern "C" LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hWnd;
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    GetCursorPos(&m.pt);
    queue().push_back(m);
    return TRUE;
}

extern "C" void WINAPI PostQuitMessage(int nExitCode) {
    MSG m{};
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(nExitCode);
    queue().push_back(m);
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) return FALSE;
    return take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Nothing else can post while this thread waits, so an empty queue ends the loop as WM_QUIT
// would instead of blocking forever.
extern "C" BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) return -1;
    if (!take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
        *lpMsg = MSG{};
        lpMsg->message = WM_QUIT;
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd) return 0;
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// No keyboard in the stand-in, so no message is a dialog's navigation key.
extern "C" BOOL WINAPI IsDialogMessageA(HWND, LPMSG) { return FALSE; }

extern "C" LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}
