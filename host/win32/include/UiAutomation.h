// UI automation: drives windows the way a user would and answers or records the calls that
// would otherwise wait for a user (message boxes, file dialogs, shell requests).
//
// Available on both platforms. Off Windows it works on the stand-in; on Windows it works on
// real user32 windows, and maxsdk exports MessageBoxA, GetOpenFileNameA, GetSaveFileNameA and
// ShellExecuteA so that a module linked against maxsdk reaches the recorder first: with
// automation enabled they record and answer from the queue, otherwise they forward to the
// system. Off Windows there is no system dialog, so they always record and answer.
// All of it is meant for the user-interface thread.
#ifndef KORVANE_UI_AUTOMATION_H
#define KORVANE_UI_AUTOMATION_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace uiauto {

// ---- Recording and answering the modal calls ----

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string title;  // "Error" when the caller gave none, as Windows shows it
    UINT flags = 0;
    int answer = 0;  // what the call returned
};

struct ShellExecuteRecord {
    HWND owner = nullptr;
    std::string operation;  // empty for a null verb
    std::string file;
    std::string parameters;
    std::string directory;
    int showCommand = 0;
};

struct FileDialogRecord {
    bool save = false;  // GetSaveFileNameA rather than GetOpenFileNameA
    HWND owner = nullptr;
    DWORD structSize = 0;
    std::vector<std::string> filter;  // description, pattern, description, pattern, ...
    std::string defaultExtension;
    std::string initialDirectory;
    std::string title;
    DWORD flags = 0;
    DWORD fileCapacity = 0;  // nMaxFile
    bool answered = false;   // false: cancelled (or nothing was queued)
    std::string path;        // the path given back
};

// Whether the modal calls are answered here (always true off Windows). Off by default on
// Windows so that a normal run shows the real dialogs.
void SetEnabled(bool enabled);
bool IsEnabled();

// The next open or save dialog returns this path / is cancelled. Answers are used in order;
// with none queued a dialog is cancelled.
void QueueFilePath(const std::string& path);
void QueueFileCancel();
size_t PendingFileAnswers();

// The next message box returns this answer; with none queued it returns its first button
// (IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and MB_YESNOCANCEL, ...).
void QueueMessageBoxAnswer(int answer);

std::vector<MessageBoxRecord> MessageBoxes();
std::vector<ShellExecuteRecord> ShellExecutes();
std::vector<FileDialogRecord> FileDialogs();
// Clears the records and every queued answer.
void ClearRecords();

// Called for every message box as it is shown (maxhost prints them); empty to stop.
void SetMessageBoxObserver(std::function<void(const MessageBoxRecord&)> observer);

// ---- Driving windows ----

// The top-level window with this caption, or null.
HWND FindTopLevelWindow(const char* caption);

// The pointer, in screen coordinates. Setting it sends nothing at once; as with any pointer
// move, the window under the pointer gets a WM_MOUSEMOVE from the next message loop.
bool SetPointer(int x, int y);
POINT Pointer();

// A click on a control as the user makes it: BM_CLICK to the child of `dialog` with this id,
// or to its first child whose text is exactly `text`. False when there is no such control or
// it is disabled or hidden (a user cannot click it then).
bool ClickControl(HWND dialog, int id);
bool ClickControlByText(HWND dialog, const char* text);

// A user's selection in a list box: focus to the list, exactly `items` selected (extended or
// multiple selection; the first item for a single-selection list), then LBN_SELCHANGE to the
// parent if the list has LBS_NOTIFY. False for a missing or disabled list or an index
// outside the list.
bool SelectListItems(HWND list, const std::vector<int>& items);

std::vector<std::string> ListItems(HWND list);
std::vector<int> ListSelection(HWND list);  // ascending

// Pointer actions at a screen point, delivered to the window under the pointer (statics
// without SS_NOTIFY and group boxes let the mouse through to their parent, and so does a
// disabled control). Each returns the window that got the input, or null (nothing there, or
// a disabled top-level window).
//   MovePointer: WM_SETCURSOR, then WM_MOUSEMOVE.
//   ClickAt: WM_LBUTTONDOWN, WM_LBUTTONUP.
//   DoubleClickAt: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP (the second
//                  press is a plain WM_LBUTTONDOWN for a class without CS_DBLCLKS).
HWND MovePointer(int x, int y);
HWND ClickAt(int x, int y);
HWND DoubleClickAt(int x, int y);

// The screen point at the centre of a window (the usual aim of a user's click).
POINT CenterOf(HWND window);

// WM_CLOSE, as the close box of the caption sends it.
bool SendClose(HWND window);

// Runs the posted messages until none is left (a message loop's work, without waiting).
void PumpMessages();

// A text picture of a window and its children, one line each, indented by depth: class, id,
// text, position in the parent's client area, size, and the state a user sees (checked,
// disabled, hidden, list items with the selection marked by '*'). Off Windows the recorded
// drawing of each window follows its line. Empty for a dead handle.
std::string DescribeWindow(HWND window);

// Hot spot and size of a cursor; false for an invalid cursor.
bool CursorInfo(HCURSOR cursor, POINT* hotSpot, SIZE* size);

#ifndef _WIN32
// ---- What was drawn (stand-in only) ----

struct DrawOp {
    enum Kind { Text, Line } kind = Text;
    std::string text;    // Text: the characters drawn
    RECT rect{};         // Text: the rectangle given to DrawTextA (client coordinates)
    UINT format = 0;     // Text: the DT_ flags
    int bkMode = 0;      // Text: background mode at the time
    POINT from{}, to{};  // Line: from the current position to the end point (client coordinates)
    int penStyle = 0;    // Line
    int penWidth = 0;    // Line
    COLORREF color = 0;  // Text: text colour; Line: pen colour
};

// The drawing on a window since it last painted itself (a control's own repaint wipes it),
// oldest first; at most the latest 1024 operations are kept.
std::vector<DrawOp> Drawing(HWND window);
void ClearDrawing(HWND window);

// Device contexts not yet released, and pens, brushes and fonts not yet deleted (stock
// objects not counted): for finding leaks.
int LiveDeviceContexts();
int LiveGdiObjects();

// Cursors made by CreateCursor or CreateIconFromResourceEx and not yet destroyed.
int LiveCursors();
#endif

}  // namespace uiauto

#endif
