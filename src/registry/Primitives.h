// Bodies of five of the plug-in's seven MAXScript functions, all in Primitives.cpp; the dialog's
// two display switches are declared beside their bodies in dialog/ListCommands.h. (The Primitive
// objects themselves are module-level objects of plugin/ModuleObjects.cpp.) Each checks its
// argument count first (ArgCountError naming the body) and returns ok.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

// The list refresh: its script name, and the statement by which the plug-in's own code calls it.
#define KORVANE_POPULATE_LISTS "populateKorvaneListBoxes"
inline constexpr const char* kPopulateListsName = KORVANE_POPULATE_LISTS;
inline constexpr const char* kPopulateListsStatement = KORVANE_POPULATE_LISTS "()";
#undef KORVANE_POPULATE_LISTS

Value* MaxScriptPopulate(Value** arg_list, int count);         // populateKorvaneListBoxes()
Value* MaxScriptUpdateSelection(Value** arg_list, int count);  // updateKorvaneSelection()
Value* MaxScriptLaunchKorvane(Value** arg_list, int count);    // launchKorvaneUtility()
Value* MaxScriptAddToProxyList(Value** arg_list, int count);   // korvaneAddFileToProxyList file node
Value* MaxScriptCallBack(Value** arg_list, int count);         // korvaneDefaultCallBack()

}  // namespace KRV
