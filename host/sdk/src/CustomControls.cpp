// The host's custom controls need no set-up in the stand-in; the call is counted.
#include "gup.h"

namespace {
int g_initCount = 0;
}

void InitCustomControls(HINSTANCE) { ++g_initCount; }

namespace maxsdk {
int CustomControlsInitCount() { return g_initCount; }
}  // namespace maxsdk
