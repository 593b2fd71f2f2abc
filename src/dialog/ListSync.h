// The dialog's lists against the host's selection: reading a list's selection, pushing it to the
// host with undo, the Box/Preview radio state of the one selected proxy, and the viewport redraw
// that follows the selection push and the dialog's commands.
#pragma once

#include <boost/shared_array.hpp>

#include "gateway/HostServices.h"

namespace KRV {

// The selected item indices of a list, ascending, into `indices` (its old contents released)
// and their number into `count`. False, both untouched, when nothing is selected.
bool GetListSelection(HWND list, boost::shared_array<int>& indices, int& count);

void UpdateDisplayRadios();
void SelectNodesFromLists();

// The viewports redrawn through `ip`, after the selection push and the dialog's commands;
// nothing without an interface.
void RedrawViews(Interface* ip);

}  // namespace KRV
