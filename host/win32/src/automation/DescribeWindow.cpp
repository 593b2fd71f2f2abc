// A text picture of a window tree, made with Win32 calls only (plus the stand-in's drawing
// record off Windows): what maxhost prints when asked to show a dialog.
#include "UiAutomation.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace uiauto {
namespace {

// The zeroed buffer yields an empty string if the call writes nothing. Longer text is cut to 511
// characters.
std::string textOf(HWND w) {
    char buf[512] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

std::string classOf(HWND w) {
    char buf[64] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

// Compares without regard to case because Windows class names ignore it: "BUTTON" and "Button" are
// one class.
bool isClass(HWND w, const char* name) {
    std::string c = classOf(w), n = name;
    if (c.size() != n.size()) return false;
    for (size_t i = 0; i < c.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a char above 127 can be
        // negative; hence the casts.
        if (std::tolower(static_cast<unsigned char>(c[i])) != std::tolower(static_cast<unsigned char>(n[i])))
            return false;
    }
    return true;
}

#ifndef _WIN32
// Only the stand-in records what a window drew.
std::string colour(COLORREF c) {
    // Red is the low byte of a COLORREF but is printed first: 0x00332211 becomes "#112233", 8
    // bytes with the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}
#endif

// Appends one line for the window, then its drawing record, then its children one level deeper,
// all to the same string.
void describe(HWND w, int depth, std::string& out) {
    RECT r{};
    GetWindowRect(w, &r);
    POINT topLeft{r.left, r.top};
    // GetParent returns the owner for a popup, so the style is checked first. A window that isn't
    // a child keeps screen coordinates and is printed with ID 0.
    HWND parent = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
    if (parent) ScreenToClient(parent, &topLeft);
    // Room for the class name, at most 63 characters, and the numbers. The window text is appended
    // to the string separately, so it doesn't count against this buffer.
    char line[160];
    std::snprintf(line, sizeof line, "%s id %d (%ld,%ld) %ldx%ld", classOf(w).c_str(), parent ? GetDlgCtrlID(w) : 0,
                  static_cast<long>(topLeft.x), static_cast<long>(topLeft.y), static_cast<long>(r.right - r.left),
                  static_cast<long>(r.bottom - r.top));
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + line;
    std::string text = textOf(w);
    if (!text.empty()) out += " \"" + text + "\"";
    if (isClass(w, "Button")) {
        LRESULT check = SendMessageA(w, BM_GETCHECK, 0, 0);
        if (check == BST_CHECKED) out += " [checked]";
        if (check == BST_INDETERMINATE) out += " [indeterminate]";
    }
    if (!IsWindowEnabled(w)) out += " [disabled]";
    if (!IsWindowVisible(w)) out += " [hidden]";
    if (isClass(w, "ListBox")) {
        std::vector<std::string> items = ListItems(w);
        std::vector<int> selected = ListSelection(w);
        out += " items:";
        for (size_t i = 0; i < items.size(); ++i) {
            bool sel = false;
            // A linear search, so the order of the selected indices doesn't matter. Selected items
            // get a leading "*".
            for (int s : selected) sel = sel || s == static_cast<int>(i);
            out += std::string(i ? ", " : " ") + (sel ? "*" : "") + items[i];
        }
    }
    out += "\n";
#ifndef _WIN32
    // Two spaces deeper than the window's own line, which puts drawing records at the indent of
    // its children.
    std::string pad(static_cast<size_t>(depth) * 2 + 2, ' ');
    for (const DrawOp& op : Drawing(w)) {
        char d[200];
        if (op.kind == DrawOp::Text) {
            std::snprintf(d, sizeof d, "text \"%s\" %s in (%ld,%ld)-(%ld,%ld)", op.text.c_str(),
                          colour(op.color).c_str(), static_cast<long>(op.rect.left), static_cast<long>(op.rect.top),
                          static_cast<long>(op.rect.right), static_cast<long>(op.rect.bottom));
        } else {
            std::snprintf(d, sizeof d, "line %s (%ld,%ld)-(%ld,%ld)", colour(op.color).c_str(),
                          static_cast<long>(op.from.x), static_cast<long>(op.from.y), static_cast<long>(op.to.x),
                          static_cast<long>(op.to.y));
        }
        out += pad + d + "\n";
    }
#endif
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) describe(c, depth + 1, out);
}

}  // namespace

// A null or destroyed window gives an empty string; a live one gives at least one line.
std::string DescribeWindow(HWND window) {
    std::string out;
    if (IsWindow(window)) describe(window, 0, out);
    return out;
}

}  // namespace uiauto
