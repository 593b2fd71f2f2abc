// The Button class: push buttons, check boxes, radio buttons and group boxes.
#include "Gdi.h"
#include "Window.h"

#include <windowsx.h>

namespace standin {
namespace {

DWORD buttonType(const Window& w) { return w.style & BS_TYPEMASK; }

bool hasCheckState(DWORD type) {
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

bool isRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The controls of this button's group, as the dialog manager walks it: the child list is a
// ring, a group starts at a control with WS_GROUP and runs up to the next one. Without any
// WS_GROUP the whole ring is one group; the first child starts no group by itself.
std::vector<HWND> groupOf(const Window& button) {
    WindowPtr parent = Find(button.parent);
    if (!parent) return {};
    const auto& kids = parent->children;
    size_t n = kids.size(), self = 0;
    while (self < n && kids[self] != button.handle) ++self;
    if (self == n) return {};
    auto startsGroup = [&](size_t i) {
        WindowPtr c = Find(kids[i]);
        return c && (c->style & WS_GROUP);
    };
    size_t start = self;
    for (size_t k = 0; k < n; ++k) {
        size_t i = (self + n - k) % n;
        if (startsGroup(i)) {
            start = i;
            break;
        }
    }
    std::vector<HWND> group;
    for (size_t k = 0; k < n; ++k) {
        size_t i = (start + k) % n;
        if (k > 0 && startsGroup(i)) break;
        group.push_back(kids[i]);
    }
    return group;
}

// A click on an auto radio button unchecks the other auto radio buttons of its group that a
// user could reach (visible and enabled).
void uncheckGroupSiblings(const Window& button) {
    for (HWND sibling : groupOf(button)) {
        WindowPtr s = Find(sibling);
        if (!s || sibling == button.handle) continue;
        if ((s->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
        if (!(s->style & WS_VISIBLE) || (s->style & WS_DISABLED)) continue;
        SendMessageA(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void clicked(HWND hwnd, Window& w) {
    switch (buttonType(w)) {
    case BS_AUTOCHECKBOX:
        SendMessageA(hwnd, BM_SETCHECK, w.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE: SendMessageA(hwnd, BM_SETCHECK, (w.check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
        if (w.check != BST_CHECKED) SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        uncheckGroupSiblings(w);
        break;
    default: break;
    }
    if (Find(hwnd)) NotifyParent(w, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(hwnd);
    if (!w) return 0;
    DWORD type = buttonType(*w);
    switch (msg) {
    case BM_GETCHECK: return hasCheckState(type) ? w->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!hasCheckState(type)) return 0;
        int state = static_cast<int>(wParam);
        int highest = (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
        w->check = state > highest ? highest : state < 0 ? 0 : state;
        // A checked radio button is the group's tab stop.
        if (isRadio(type)) w->style = w->check ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
        return 0;
    }
    case BM_GETSTATE:
        return (hasCheckState(type) ? w->check : 0) | (w->pushed ? BST_PUSHED : 0) |
               (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE: w->pushed = wParam != 0; return 0;
    case BM_CLICK:
        // A press and release, whether or not the button is enabled: only the user's mouse
        // input is kept from a disabled window.
        SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
        SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        // Plain radio buttons, owner-drawn buttons and BS_NOTIFY report the double click;
        // the others take it as a second press.
        if (type == BS_RADIOBUTTON || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)) {
            NotifyParent(*w, BN_DBLCLK);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        SetFocus(hwnd);
        if (Find(hwnd)) w->pushed = true;
        return 0;
    case WM_LBUTTONUP: {
        if (!w->pushed) return 0;
        w->pushed = false;
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (x >= 0 && y >= 0 && x < ClientWidth(*w) && y < ClientHeight(*w)) clicked(hwnd, *w);
        return 0;
    }
    case WM_KILLFOCUS: w->pushed = false; return 0;
    case WM_NCHITTEST: return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    default: return ControlDefProc(*w, hwnd, msg, wParam, lParam);
    }
}

}  // namespace standin
