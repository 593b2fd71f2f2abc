// Sent and posted messages. SendMessage calls the target's procedure at once (so it
// re-enters); posted messages wait in one queue until a message loop takes them.
#include "Window.h"

#include <deque>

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

bool take(LPMSG out, HWND hwnd, UINT low, UINT high, bool remove) {
  auto& q = queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(*it, hwnd, low, high)) continue;
    *out = *it;
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

}  // namespace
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
