// The table of live windows: handles are never reused, so a stale handle stays dead.
#include "Window.h"

#include <algorithm>
#include <map>

namespace standin {
namespace {

struct Table {
    std::map<uintptr_t, WindowPtr> live;
    std::vector<HWND> topLevel;
    uintptr_t next = 0x10010;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

WindowPtr Find(HWND hwnd) {
    auto& t = table();
    auto it = t.live.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.live.end() ? nullptr : it->second;
}

WindowPtr Add(std::unique_ptr<Window> w) {
    auto& t = table();
    w->handle = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    WindowPtr shared(std::move(w));
    t.live[reinterpret_cast<uintptr_t>(shared->handle)] = shared;
    if (shared->style & WS_CHILD) {
        if (auto parent = Find(shared->parent)) parent->children.push_back(shared->handle);
    } else {
        t.topLevel.push_back(shared->handle);
    }
    return shared;
}

void Remove(HWND hwnd) {
    auto& t = table();
    auto w = Find(hwnd);
    if (!w) return;
    if (auto parent = Find(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    t.topLevel.erase(std::remove(t.topLevel.begin(), t.topLevel.end(), hwnd), t.topLevel.end());
    t.live.erase(reinterpret_cast<uintptr_t>(hwnd));
}

std::vector<HWND> TopLevelWindows() { return table().topLevel; }

POINT ClientOrigin(const Window& w) {
    POINT p{w.rect.left + w.inset.left, w.rect.top + w.inset.top};
    if (w.style & WS_CHILD) {
        if (auto parent = Find(w.parent)) {
            POINT o = ClientOrigin(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.style & WS_CHILD) {
        if (auto parent = Find(w.parent)) {
            POINT o = ClientOrigin(*parent);
            r.left += o.x;
            r.right += o.x;
            r.top += o.y;
            r.bottom += o.y;
        }
    }
    return r;
}

int ClientWidth(const Window& w) {
    return std::max<LONG>(0, (w.rect.right - w.rect.left) - w.inset.left - w.inset.right);
}

int ClientHeight(const Window& w) {
    return std::max<LONG>(0, (w.rect.bottom - w.rect.top) - w.inset.top - w.inset.bottom);
}

}  // namespace standin
