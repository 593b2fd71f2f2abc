// The host's UI functions over the UI-automation layer, with messages that say what was missing.
#include "UiDriver.h"

#include "ScriptString.h"

#include <UiAutomation.h>
#include <windows.h>

namespace maxhost::ui {
namespace {

// A user's action ends where the host's message loop takes over again: what the action posted
// (a dialog's close turned into a command, the pointer's move) arrives before the next one.
std::string ActionDone() {
    uiauto::PumpMessages();
    return "";
}

std::string NoWindow(const std::string& caption) { return "no window with the caption \"" + caption + "\""; }

std::string NoControl(const std::string& caption, int id) {
    return "no control " + std::to_string(id) + " in the window \"" + caption + "\"";
}

// The list control of a window, or the reason there is none.
HWND FindList(const std::string& caption, int listId, std::string* error) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) {
        *error = NoWindow(caption);
        return nullptr;
    }
    HWND list = GetDlgItem(window, listId);
    if (!list) *error = NoControl(caption, listId);
    return list;
}

// A client point of the window as a screen point, or the reason it cannot be reached.
bool ScreenPoint(const std::string& caption, int x, int y, POINT* p, std::string* error) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) {
        *error = NoWindow(caption);
        return false;
    }
    p->x = x;
    p->y = y;
    if (!ClientToScreen(window, p)) {
        *error = "cannot place the point in the window \"" + caption + "\"";
        return false;
    }
    return true;
}

}  // namespace

void QueueOpenFile(const std::string& path) { uiauto::QueueFilePath(path); }
void QueueSaveFile(const std::string& path) { uiauto::QueueFilePath(path); }
void QueueCancel() { uiauto::QueueFileCancel(); }

std::string ClickById(const std::string& caption, int controlId) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) return NoWindow(caption);
    if (!GetDlgItem(window, controlId)) return NoControl(caption, controlId);
    if (!uiauto::ClickControl(window, controlId))
        return "control " + std::to_string(controlId) + " of \"" + caption + "\" takes no click (disabled or hidden)";
    return ActionDone();
}

std::string ClickByText(const std::string& caption, const std::string& text) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) return NoWindow(caption);
    if (!uiauto::ClickControlByText(window, text.c_str()))
        return "no clickable control \"" + text + "\" in the window \"" + caption + "\"";
    return ActionDone();
}

std::string SelectListItems(const std::string& caption, int listId, const std::vector<int>& items) {
    std::string error;
    HWND list = FindList(caption, listId, &error);
    if (!list) return error;
    int count = static_cast<int>(uiauto::ListItems(list).size());
    for (int i : items)
        if (i < 0 || i >= count)
            return "item " + std::to_string(i + 1) + " is not in list " + std::to_string(listId) + " of \"" + caption +
                   "\" (" + std::to_string(count) + " items)";
    if (!uiauto::SelectListItems(list, items))
        return "list " + std::to_string(listId) + " of \"" + caption + "\" takes no selection (disabled)";
    return ActionDone();
}

std::string MovePointer(const std::string& caption, int x, int y) {
    POINT p;
    std::string error;
    if (!ScreenPoint(caption, x, y, &p, &error)) return error;
    uiauto::SetPointer(p.x, p.y);
    uiauto::MovePointer(p.x, p.y);
    return ActionDone();
}

std::string DoubleClick(const std::string& caption, int x, int y) {
    POINT p;
    std::string error;
    if (!ScreenPoint(caption, x, y, &p, &error)) return error;
    // The hand gets there before it presses: the window under the pointer has its move first.
    uiauto::SetPointer(p.x, p.y);
    uiauto::PumpMessages();
    uiauto::DoubleClickAt(p.x, p.y);
    return ActionDone();
}

std::string CloseWindow(const std::string& caption) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) return NoWindow(caption);
    uiauto::SendClose(window);
    return ActionDone();
}

std::string Controls(const std::string& caption, std::vector<std::string>* lines) {
    HWND window = uiauto::FindTopLevelWindow(caption.c_str());
    if (!window) return NoWindow(caption);
    lines->clear();
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        int length = GetWindowTextLengthA(child);
        std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        int got = GetWindowTextA(child, text.data(), static_cast<int>(text.size()));
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        std::string line =
            std::to_string(GetDlgCtrlID(child)) + " " + className + " " + maxsdk::scriptstring::Quote(text);
        if (std::string(className) == "Button" && SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED)
            line += " checked";
        if (!IsWindowEnabled(child)) line += " disabled";
        if (!IsWindowVisible(child)) line += " hidden";
        lines->push_back(line);
    }
    return "";
}

bool WindowExists(const std::string& caption) { return uiauto::FindTopLevelWindow(caption.c_str()) != nullptr; }

std::string ListItems(const std::string& caption, int listId, std::vector<std::string>* items) {
    std::string error;
    HWND list = FindList(caption, listId, &error);
    if (!list) return error;
    *items = uiauto::ListItems(list);
    return "";
}

std::string ListSelection(const std::string& caption, int listId, std::vector<int>* selected) {
    std::string error;
    HWND list = FindList(caption, listId, &error);
    if (!list) return error;
    *selected = uiauto::ListSelection(list);
    return "";
}

}  // namespace maxhost::ui
