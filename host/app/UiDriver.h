// What the host's script functions ask of the user interface, over the UI-automation layer:
// every operation finds its window by caption and says what was missing when it fails.
#pragma once

#include <string>
#include <vector>

namespace maxhost::ui {

// Answers for the next open or save dialog, in order; an empty queue answers "cancel".
void QueueOpenFile(const std::string& path);
void QueueSaveFile(const std::string& path);
void QueueCancel();

// Each returns "" on success, else what went wrong ("no window with the caption ...").
std::string ClickById(const std::string& caption, int controlId);
std::string ClickByText(const std::string& caption, const std::string& text);
// Selects exactly these items (from 0) as a user's click does, with the notification.
std::string SelectListItems(const std::string& caption, int listId, const std::vector<int>& items);
// Pointer moves and double clicks at a point of the window's client area.
std::string MovePointer(const std::string& caption, int x, int y);
std::string DoubleClick(const std::string& caption, int x, int y);
std::string CloseWindow(const std::string& caption);
bool WindowExists(const std::string& caption);

// The child controls of the window in creation order, one line each:
// `1002 Button "Add"` plus ` checked`, ` disabled`, ` hidden` as they apply.
std::string Controls(const std::string& caption, std::vector<std::string>* lines);

std::string ListItems(const std::string& caption, int listId, std::vector<std::string>* items);
std::string ListSelection(const std::string& caption, int listId, std::vector<int>* selected);

}  // namespace maxhost::ui
