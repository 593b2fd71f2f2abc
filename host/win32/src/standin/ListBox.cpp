// The ListBox class: single, multiple and extended selection, strings and item data.
// Selection set by messages notifies nobody; a user's click sends LBN_SELCHANGE (LBS_NOTIFY).
#include "Gdi.h"
#include "Window.h"

#include <windowsx.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

bool multiSelect(const Window& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int count(const Window& w) { return static_cast<int>(w.items.size()); }

bool valid(const Window& w, WPARAM index) { return static_cast<size_t>(index) < w.items.size(); }

int insertAt(Window& w, int index, const char* text) {
    ListItem item;
    item.text = text ? text : "";
    if (index < 0 || index > count(w)) index = count(w);
    w.items.insert(w.items.begin() + index, std::move(item));
    if (!multiSelect(w) && w.curSel >= index) ++w.curSel;
    return index;
}

int sortedPosition(const Window& w, const char* text) {
    int i = 0;
    while (i < count(w) && strcasecmp(w.items[static_cast<size_t>(i)].text.c_str(), text ? text : "") <= 0) ++i;
    return i;
}

// Keeps the client height a whole number of items unless LBS_NOINTEGRALHEIGHT.
void fitIntegralHeight(Window& w) {
    if (w.style & LBS_NOINTEGRALHEIGHT) return;
    int client = ClientHeight(w);
    int whole = client / w.itemHeight * w.itemHeight;
    if (whole > 0 && whole != client) w.rect.bottom -= client - whole;
}

constexpr int kScrollBarWidth = 17;

// A vertical scroll bar (and WS_VSCROLL) is there only while the items overflow the list,
// unless LBS_DISABLENOSCROLL keeps it.
void updateScrollBar(Window& w) {
    if (!w.wantsVScroll || (w.style & LBS_DISABLENOSCROLL)) return;
    bool need = count(w) > ClientHeight(w) / std::max(1, w.itemHeight);
    bool shown = (w.style & WS_VSCROLL) != 0;
    if (need && !shown) {
        w.style |= WS_VSCROLL;
        w.inset.right += kScrollBarWidth;
    } else if (!need && shown) {
        w.style &= ~WS_VSCROLL;
        w.inset.right -= kScrollBarWidth;
    }
}

int findString(const Window& w, WPARAM start, const char* text, bool exact) {
    if (!text || w.items.empty()) return LB_ERR;
    int n = count(w);
    int first = (static_cast<int>(start) < 0 || static_cast<int>(start) >= n) ? 0 : static_cast<int>(start) + 1;
    size_t len = std::strlen(text);
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const std::string& s = w.items[static_cast<size_t>(i)].text;
        bool hit = exact ? strcasecmp(s.c_str(), text) == 0 : strncasecmp(s.c_str(), text, len) == 0;
        if (hit) return i;
    }
    return LB_ERR;
}

int itemFromPoint(const Window& w, int y) {
    if (y < 0) return -1;
    int i = w.topIndex + y / w.itemHeight;
    return i < count(w) ? i : -1;
}

// A click at an item as the user makes it: plain click selects only that item, Ctrl toggles
// it, Shift selects the range from the anchor.
void userClick(HWND hwnd, Window& w, int index, WPARAM keys) {
    SetFocus(hwnd);
    if (!Find(hwnd) || index < 0) return;
    if (!multiSelect(w)) {
        w.curSel = index;
    } else if (w.style & LBS_MULTIPLESEL) {
        w.items[static_cast<size_t>(index)].selected = !w.items[static_cast<size_t>(index)].selected;
    } else if ((keys & MK_SHIFT) && w.anchor >= 0) {
        if (!(keys & MK_CONTROL))
            for (auto& it : w.items) it.selected = false;
        int lo = std::min(w.anchor, index), hi = std::max(w.anchor, index);
        for (int i = lo; i <= hi && i < count(w); ++i) w.items[static_cast<size_t>(i)].selected = true;
    } else if (keys & MK_CONTROL) {
        w.items[static_cast<size_t>(index)].selected = !w.items[static_cast<size_t>(index)].selected;
        w.anchor = index;
    } else {
        for (auto& it : w.items) it.selected = false;
        w.items[static_cast<size_t>(index)].selected = true;
        w.anchor = index;
    }
    w.caret = index;
    if (w.style & LBS_NOTIFY) NotifyParent(w, LBN_SELCHANGE);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr p = Find(hwnd);
    if (!p) return 0;
    Window& w = *p;
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (msg) {
    case WM_CREATE:
        w.wantsVScroll = (w.style & WS_VSCROLL) != 0;
        if (w.wantsVScroll && (w.style & LBS_DISABLENOSCROLL)) {
            w.inset.right += kScrollBarWidth;
        } else {
            w.style &= ~WS_VSCROLL;
        }
        fitIntegralHeight(w);
        return 0;
    case LB_ADDSTRING: {
        int at = insertAt(w, (w.style & LBS_SORT) ? sortedPosition(w, text) : count(w), text);
        updateScrollBar(w);
        return at;
    }
    case LB_INSERTSTRING: {
        if (static_cast<int>(wParam) > count(w)) return LB_ERR;
        int at = insertAt(w, static_cast<int>(wParam), text);
        updateScrollBar(w);
        return at;
    }
    case LB_DELETESTRING:
        if (!valid(w, wParam)) return LB_ERR;
        w.items.erase(w.items.begin() + static_cast<long>(wParam));
        updateScrollBar(w);
        if (!multiSelect(w)) {
            if (w.curSel == static_cast<int>(wParam)) w.curSel = -1;
            else if (w.curSel > static_cast<int>(wParam)) --w.curSel;
        }
        if (w.caret >= count(w)) w.caret = std::max(0, count(w) - 1);
        if (w.anchor >= count(w)) w.anchor = -1;
        return count(w);
    case LB_RESETCONTENT:
        w.items.clear();
        w.curSel = -1;
        w.caret = 0;
        w.anchor = -1;
        w.topIndex = 0;
        updateScrollBar(w);
        return TRUE;
    case LB_GETCOUNT: return count(w);
    case LB_GETTEXT:
        if (!valid(w, wParam) || !text) return LB_ERR;
        std::memcpy(reinterpret_cast<char*>(lParam), w.items[wParam].text.c_str(), w.items[wParam].text.size() + 1);
        return static_cast<LRESULT>(w.items[wParam].text.size());
    case LB_GETTEXTLEN: return valid(w, wParam) ? static_cast<LRESULT>(w.items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid(w, wParam) ? w.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(w, wParam)) return LB_ERR;
        w.items[wParam].data = lParam;
        return TRUE;
    case LB_FINDSTRING: return findString(w, wParam, text, false);
    case LB_FINDSTRINGEXACT: return findString(w, wParam, text, true);
    case LB_SETSEL: {
        bool on = wParam != 0;
        if (!multiSelect(w)) {
            // Meant for multiple selection; a single-selection list takes it as a selection of
            // that item, as the system does.
            if (lParam < -1 || lParam >= count(w)) return LB_ERR;
            if (on) w.curSel = static_cast<int>(lParam);
            else if (w.curSel == static_cast<int>(lParam) || lParam == -1) w.curSel = -1;
            return LB_OKAY;
        }
        if (lParam == -1) {
            for (auto& it : w.items) it.selected = on;
            return LB_OKAY;
        }
        if (lParam < 0 || lParam >= count(w)) return LB_ERR;
        w.items[static_cast<size_t>(lParam)].selected = on;
        if (on) {
            w.caret = static_cast<int>(lParam);
            w.anchor = static_cast<int>(lParam);
        }
        return LB_OKAY;
    }
    case LB_GETSEL:
        if (!valid(w, wParam)) return LB_ERR;
        if (!multiSelect(w)) return w.curSel == static_cast<int>(wParam) ? 1 : 0;
        return w.items[wParam].selected ? 1 : 0;
    case LB_SETCURSEL:
        if (multiSelect(w)) return LB_ERR;
        if (static_cast<int>(wParam) == -1 || !valid(w, wParam)) {
            w.curSel = -1;
            return LB_ERR;
        }
        w.curSel = static_cast<int>(wParam);
        w.caret = w.curSel;
        return w.curSel;
    case LB_GETCURSEL:
        if (w.items.empty()) return LB_ERR;
        return multiSelect(w) ? w.caret : w.curSel;
    case LB_GETSELCOUNT: {
        if (!multiSelect(w)) return LB_ERR;
        return std::count_if(w.items.begin(), w.items.end(), [](const ListItem& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!multiSelect(w)) return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int capacity = static_cast<int>(wParam);
        int n = 0;
        for (int i = 0; out && i < count(w) && n < capacity; ++i) {
            if (w.items[static_cast<size_t>(i)].selected) out[n++] = i;
        }
        return n;
    }
    case LB_GETCARETINDEX: return w.caret;
    case LB_SETCARETINDEX:
        if (!valid(w, wParam)) return LB_ERR;
        w.caret = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETANCHORINDEX: return w.anchor;
    case LB_SETANCHORINDEX:
        if (!valid(w, wParam)) return LB_ERR;
        w.anchor = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETTOPINDEX: return w.topIndex;
    case LB_SETTOPINDEX:
        if (!valid(w, wParam)) return LB_ERR;
        w.topIndex = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETITEMHEIGHT: return w.itemHeight;
    case LB_GETITEMRECT: {
        RECT* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !valid(w, wParam)) return LB_ERR;
        int top = (static_cast<int>(wParam) - w.topIndex) * w.itemHeight;
        *r = RECT{0, top, ClientWidth(w), top + w.itemHeight};
        return 1;
    }
    case WM_SETFONT: {
        w.font = reinterpret_cast<HFONT>(wParam);
        int charWidth, height;
        if (FontMetrics(w.font, &charWidth, &height)) w.itemHeight = height;
        fitIntegralHeight(w);
        updateScrollBar(w);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w.font);
    case WM_LBUTTONDOWN: userClick(hwnd, w, itemFromPoint(w, GET_Y_LPARAM(lParam)), wParam); return 0;
    case WM_LBUTTONDBLCLK:
        if (w.style & LBS_NOTIFY) NotifyParent(w, LBN_DBLCLK);
        return 0;
    case WM_SETFOCUS:
        if (w.style & LBS_NOTIFY) NotifyParent(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (w.style & LBS_NOTIFY) NotifyParent(w, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT: ForgetDrawing(hwnd); return DefWindowProcA(hwnd, msg, wParam, lParam);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace standin
