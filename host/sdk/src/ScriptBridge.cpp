// The installed MAXScript interpreter.
#include "ScriptBridge.h"

namespace maxsdk {

namespace {
ScriptEngine* g_engine = nullptr;
}

void SetScriptEngine(ScriptEngine* engine) { g_engine = engine; }
ScriptEngine* GetScriptEngine() { return g_engine; }

}  // namespace maxsdk
