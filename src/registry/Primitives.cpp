// launchKorvaneUtility(): the dialog opened (or focused) through Control.
#include "gateway/ModuleState.h"
#include "registry/Primitives.h"

namespace KRV {

Value* MaxScriptLaunchKorvane(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptLaunchKorvane", 0, count);
    theUtility.Control(0);
    return &ok;
}

}  // namespace KRV
