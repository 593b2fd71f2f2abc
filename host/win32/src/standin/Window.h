// The stand-in's window table: every live window, its class behaviour and its state.
#ifndef KORVANE_WIN32_STANDIN_WINDOW_H
#define KORVANE_WIN32_STANDIN_WINDOW_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace standin {

enum class WindowKind { Generic, Dialog, Button, Edit, Static, ListBox, ScrollBar, ComboBox };

struct ListItem {
    std::string text;
    LPARAM data = 0;
    bool selected = false;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WindowKind kind = WindowKind::Generic;
    WNDPROC proc = nullptr;  // class procedure (built-in or registered)
    UINT classStyle = 0;     // CS_ flags of the class
    HCURSOR classCursor = nullptr;
    HWND parent = nullptr;       // child windows: the parent
    HWND owner = nullptr;        // top-level windows: the owner
    std::vector<HWND> children;  // z order, top first (creation order)
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::string text;
    HINSTANCE instance = nullptr;
    RECT rect{};            // window rectangle in the parent's client coordinates (screen for top-level)
    RECT inset{};           // frame widths: client = rect shrunk by these
    LONG_PTR userData = 0;  // GWLP_USERDATA
    HFONT font = nullptr;

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0;  // DWLP_MSGRESULT
    LONG_PTR dlgUser = 0;    // DWLP_USER
    int baseUnitX = 0, baseUnitY = 0;
    HFONT ownedFont = nullptr;  // created from the template, deleted with the dialog
    HWND lastFocus = nullptr;   // restored when the dialog gets the focus again
    bool ended = false;
    INT_PTR endResult = 0;

    // Buttons.
    int check = BST_UNCHECKED;
    bool pushed = false;

    // List boxes.
    std::vector<ListItem> items;
    int caret = 0;
    int anchor = -1;
    int curSel = -1;  // single-selection list boxes
    int topIndex = 0;
    int itemHeight = 13;
    bool wantsVScroll = false;  // WS_VSCROLL asked for: shown only while items overflow

    bool destroying = false;
    bool needsPaint = false;
};

using WindowPtr = std::shared_ptr<Window>;

// Live window or null. A destroyed handle never comes back to life.
WindowPtr Find(HWND hwnd);
// A new window with a fresh handle, entered in the table (and in its parent's child list).
WindowPtr Add(std::unique_ptr<Window> w);
// Removes the window from the table and from its parent's child list.
void Remove(HWND hwnd);
// Top-level windows, oldest first.
std::vector<HWND> TopLevelWindows();

// Screen position of a window's client origin.
POINT ClientOrigin(const Window& w);
// Window rectangle in screen coordinates.
RECT ScreenRect(const Window& w);
int ClientWidth(const Window& w);
int ClientHeight(const Window& w);

// Class procedures of the predefined classes.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What the predefined controls do alike: keep their font, forget their drawing when they
// repaint, leave the rest to DefWindowProcA.
LRESULT ControlDefProc(Window& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND with a control's notification code to its parent.
void NotifyParent(const Window& control, WORD code);

// The focus, kept up to date when windows go away.
void ForgetFocus(HWND dying);

// Creates a window of a predefined or registered class; used by CreateWindowExA and dialogs.
// dialogFont is sent as WM_SETFONT before the creator continues (dialog controls only).
HWND CreateWindowInternal(DWORD exStyle, const std::string& className, const std::string& text, DWORD style, RECT rect,
                          HWND parentOrOwner, int id, HINSTANCE instance, LPVOID param);

// Mouse routing: the window that gets a mouse message at a screen point, and the hit-test code.
HWND MouseTarget(POINT screen, LRESULT* hitTest);

// The pointer moved to `screen`: a WM_MOUSEMOVE waits in the input queue until a message loop
// takes it (after the posted messages, as the system orders them). Moves not yet taken merge
// into one. The window under the pointer when it is taken gets it, after a WM_SETCURSOR.
void QueuePointerMove(POINT screen);

}  // namespace standin

#endif
