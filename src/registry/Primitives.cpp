// The primitives whose bodies are short: the dialog's display radio buttons and the launch.
#include "plugin/ModuleState.h"
#include "registry/Primitives.h"

namespace KRV {

static constexpr int BoxRadioId = 1008;
static constexpr int PreviewRadioId = 1009;

Value* MaxScriptSetBoxDisplay(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptSetBoxDisplay", 0, count);
    if (theUtility.hDialog) CheckRadioButton(theUtility.hDialog, BoxRadioId, PreviewRadioId, BoxRadioId);
    return &ok;
}

Value* MaxScriptSetPreviewDisplay(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptSetPreviewDisplay", 0, count);
    if (theUtility.hDialog) CheckRadioButton(theUtility.hDialog, BoxRadioId, PreviewRadioId, PreviewRadioId);
    return &ok;
}

Value* MaxScriptLaunchKorvane(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptLaunchKorvane", 0, count);
    theUtility.Control(0);
    return &ok;
}

}  // namespace KRV
