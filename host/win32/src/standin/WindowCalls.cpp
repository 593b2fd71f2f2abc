// Creating and destroying windows, their relations, text, styles and window data.
#include "Frame.h"
#include "Gdi.h"
#include "Window.h"
#include "WindowClasses.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace standin {

RECT FrameInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if (style & WS_CHILD) {
        if (style & (WS_BORDER | WS_DLGFRAME)) frame += 1;
        if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
        if (exStyle & WS_EX_STATICEDGE) frame += 1;
        return RECT{frame, frame, frame, frame};
    }
    if (style & WS_THICKFRAME) {
        frame = 4;
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = 3;
    } else if (style & WS_BORDER) {
        frame = 1;
    }
    int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    return RECT{frame, frame + caption, frame, frame};
}

LRESULT ControlDefProc(Window& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFONT: w.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w.font);
    case WM_PAINT: ForgetDrawing(hwnd); return DefWindowProcA(hwnd, msg, wParam, lParam);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void NotifyParent(const Window& control, WORD code) {
    if (!control.parent) return;
    SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle));
}

HWND CreateWindowInternal(DWORD exStyle, const std::string& className, const std::string& text, DWORD style, RECT rect,
                          HWND parentOrOwner, int id, HINSTANCE instance, LPVOID param) {
    const ClassInfo* cls = FindClass(className.c_str());
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->className = cls->name;
    w->kind = cls->kind;
    w->proc = cls->proc;
    w->classStyle = cls->style;
    w->classCursor = cls->cursor;
    w->style = style;
    w->exStyle = exStyle;
    w->text = text;
    w->instance = instance;
    w->rect = rect;
    w->inset = FrameInsets(style, exStyle);
    if (style & WS_CHILD) {
        if (!Find(parentOrOwner)) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        w->parent = parentOrOwner;
        w->id = id;
    } else {
        // The owner of a top-level window is always a top-level window.
        HWND owner = parentOrOwner;
        for (WindowPtr o = Find(owner); o && (o->style & WS_CHILD); o = Find(o->parent)) owner = o->parent;
        w->owner = Find(owner) ? owner : nullptr;
    }
    WindowPtr win = Add(std::move(w));
    HWND hwnd = win->handle;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
    cs.hwndParent = parentOrOwner;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = win->text.c_str();
    cs.lpszClass = win->className.c_str();
    cs.dwExStyle = exStyle;
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !Find(hwnd) ||
        SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Find(hwnd)) return nullptr;
    if (style & WS_VISIBLE) SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    return Find(hwnd) ? hwnd : nullptr;
}

namespace {

void sendDestroy(HWND hwnd) {
    if (!Find(hwnd)) return;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    WindowPtr w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) {
        if (auto c = Find(child)) c->destroying = true;
        sendDestroy(child);
    }
}

void finalDestroy(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) finalDestroy(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    ForgetFocus(hwnd);
    ForgetDrawing(hwnd);
    Remove(hwnd);
    if (w->ownedFont) DeleteObject(w->ownedFont);
}

bool isSelfOrDescendant(HWND ancestor, HWND hwnd) {
    for (WindowPtr w = Find(hwnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                       int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam) {
    const ClassInfo* cls = FindClass(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (X == CW_USEDEFAULT) X = Y = 100;
    if (nWidth == CW_USEDEFAULT) {
        nWidth = 640;
        nHeight = 480;
    }
    RECT r{X, Y, X + nWidth, Y + nHeight};
    int id = (dwStyle & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(hMenu)) : 0;
    return CreateWindowInternal(dwExStyle, cls->name, lpWindowName ? lpWindowName : "", dwStyle, r, hWndParent, id,
                                hInstance, lpParam);
}

extern "C" BOOL WINAPI DestroyWindow(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Owned windows go first, then the window receives WM_DESTROY before its children, and
    // WM_NCDESTROY after them.
    for (HWND top : TopLevelWindows()) {
        if (auto t = Find(top); t && t->owner == hWnd) DestroyWindow(top);
    }
    w->style &= ~WS_VISIBLE;
    HWND focus = GetFocus();
    if (focus && isSelfOrDescendant(hWnd, focus)) SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
    sendDestroy(hWnd);
    finalDestroy(hWnd);
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    WindowPtr d = Find(hDlg);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : d->children) {
        if (auto c = Find(child); c && c->id == nIDDlgItem) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

extern "C" int WINAPI GetDlgCtrlID(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (w->style & WS_CHILD) ? w->id : 0;
}

extern "C" HWND WINAPI GetParent(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->style & WS_CHILD) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

extern "C" HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    std::vector<HWND> siblings;
    if (w->style & WS_CHILD) {
        if (auto p = Find(w->parent)) siblings = p->children;
    } else {
        siblings = TopLevelWindows();
        std::reverse(siblings.begin(), siblings.end());  // newest on top
    }
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    if (it == siblings.end()) return nullptr;
    switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it + 1) == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    if (!w) return FALSE;
    for (; w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessageA(hWnd, WM_ENABLE, TRUE, 0);
    } else if (!bEnable && !wasDisabled) {
        w->style |= WS_DISABLED;
        HWND focus = GetFocus();
        if (focus && isSelfOrDescendant(hWnd, focus)) SetFocus(nullptr);
        SendMessageA(hWnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

extern "C" int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0) return 0;
    lpString[0] = '\0';
    if (!Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

extern "C" int WINAPI GetWindowTextLengthA(HWND hWnd) {
    if (!Find(hWnd)) return 0;
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextA(item, lpString) : FALSE;
}

extern "C" UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        if (lpString && cchMax > 0) lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

extern "C" int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpClassName || nMaxCount <= 0) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    size_t n = std::min<size_t>(w->className.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpClassName, w->className.data(), n);
    lpClassName[n] = '\0';
    return static_cast<int>(n);
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (nIndex) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    default: break;
    }
    if (w->kind == WindowKind::Dialog) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) return w->msgResult;
        if (nIndex == static_cast<int>(DWLP_DLGPROC)) return reinterpret_cast<LONG_PTR>(w->dlgProc);
        if (nIndex == static_cast<int>(DWLP_USER)) return w->dlgUser;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrA(hWnd, nIndex);
    switch (nIndex) {
    case GWL_STYLE: w->style = static_cast<DWORD>(dwNewLong); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(dwNewLong); return old;
    case GWLP_ID: w->id = static_cast<int>(dwNewLong); return old;
    case GWLP_USERDATA: w->userData = dwNewLong; return old;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(dwNewLong); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(dwNewLong); return old;
    default: break;
    }
    if (w->kind == WindowKind::Dialog) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) {
            w->msgResult = dwNewLong;
            return old;
        }
        if (nIndex == static_cast<int>(DWLP_DLGPROC)) {
            w->dlgProc = reinterpret_cast<DLGPROC>(dwNewLong);
            return old;
        }
        if (nIndex == static_cast<int>(DWLP_USER)) {
            w->dlgUser = dwNewLong;
            return old;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

extern "C" LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

extern "C" LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

extern "C" ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex == GCL_STYLE) return w->classStyle;
    if (nIndex == GCLP_HCURSOR) return reinterpret_cast<ULONG_PTR>(w->classCursor);
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

extern "C" HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    auto tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        WindowPtr w = Find(*it);
        if (!w) continue;
        if (lpClassName) {
            const ClassInfo* cls = FindClass(lpClassName);
            if (!cls || strcasecmp(cls->name.c_str(), w->className.c_str()) != 0) continue;
        }
        if (lpWindowName && strcasecmp(lpWindowName, w->text.c_str()) != 0) continue;
        return *it;
    }
    return nullptr;
}

extern "C" BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->rect = RECT{X, Y, X + nWidth, Y + nHeight};
    SendMessageA(hWnd, WM_MOVE, 0, 0);
    SendMessageA(hWnd, WM_SIZE, 0, MAKELPARAM(ClientWidth(*w), ClientHeight(*w)));
    return TRUE;
}
