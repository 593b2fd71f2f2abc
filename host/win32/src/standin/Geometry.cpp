// Window rectangles, coordinate conversion and hit testing.
#include "Window.h"

namespace standin {
namespace {

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest visible window under a screen point inside `hwnd`, skipping windows whose
// WM_NCHITTEST says HTTRANSPARENT. Children are searched top of the z order first; a
// disabled child takes no mouse input, which goes to its parent instead.
HWND descend(HWND hwnd, LRESULT code, POINT screen, LRESULT* hit) {
    WindowPtr w = Find(hwnd);
    if (!w) return nullptr;
    for (HWND child : std::vector<HWND>(w->children)) {
        WindowPtr c = Find(child);
        if (!c || !(c->style & WS_VISIBLE) || !inside(ScreenRect(*c), screen)) continue;
        if (c->style & WS_DISABLED) break;
        LRESULT childCode = SendMessageA(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (childCode == HTTRANSPARENT) continue;
        return descend(child, childCode, screen, hit);
    }
    *hit = code;
    return hwnd;
}

}  // namespace

HWND MouseTarget(POINT screen, LRESULT* hitTest) {
    LRESULT hit = HTNOWHERE;
    auto tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        WindowPtr w = Find(*it);
        if (!w || !(w->style & WS_VISIBLE) || !inside(ScreenRect(*w), screen)) continue;
        if (w->style & WS_DISABLED) {
            if (hitTest) *hitTest = HTERROR;
            return *it;
        }
        LRESULT code = SendMessageA(*it, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        HWND target = descend(*it, code, screen, &hit);
        if (hitTest) *hitTest = hit;
        return target;
    }
    if (hitTest) *hitTest = HTNOWHERE;
    return nullptr;
}

}  // namespace standin

using namespace standin;

extern "C" BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = ScreenRect(*w);
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = RECT{0, 0, ClientWidth(*w), ClientHeight(*w)};
    return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpPoint) return FALSE;
    POINT o = ClientOrigin(*w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpPoint) return FALSE;
    POINT o = ClientOrigin(*w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

// Immediate children only, hidden, disabled and transparent ones included; the parent
// itself when no child holds the point, null when the point is outside the parent.
extern "C" HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
    WindowPtr p = Find(hWndParent);
    if (!p) return nullptr;
    if (Point.x < 0 || Point.y < 0 || Point.x >= ClientWidth(*p) || Point.y >= ClientHeight(*p)) return nullptr;
    for (HWND child : p->children) {
        WindowPtr c = Find(child);
        if (c && inside(c->rect, Point)) return child;
    }
    return hWndParent;
}

extern "C" HWND WINAPI WindowFromPoint(POINT Point) { return MouseTarget(Point, nullptr); }

extern "C" BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) { return lprc && inside(*lprc, pt) ? TRUE : FALSE; }

extern "C" BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc) return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}
