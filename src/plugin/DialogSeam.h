// Where the utility dialog plugs into Control: the dialog code sets the hook (at load) to a
// function that creates the modeless dialog from resource 102 of the module, owned by `owner`,
// and returns its handle or null. Until it is set, Control opens nothing.
#pragma once

#include "plugin/HostServices.h"

namespace KRV {

using UtilityDialogCreator = HWND (*)(HINSTANCE module, HWND owner);
extern UtilityDialogCreator CreateUtilityDialogHook;

}  // namespace KRV
