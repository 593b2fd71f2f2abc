// The seam between the host and its MAXScript interpreter: the host runs script text and delivers
// its events through this interface; the interpreter installs itself when the host library loads.
#pragma once

namespace maxsdk {

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Runs the text to its end; false when an uncaught error ended it (the error is on the listener).
    virtual bool ExecuteString(const char* text) = 0;
    // Runs the scripts registered for the event, synchronously. The name has no '#': "sceneUndo".
    virtual void BroadcastEvent(const char* eventName) = 0;
};

void SetScriptEngine(ScriptEngine* engine);  // null detaches
ScriptEngine* GetScriptEngine();

}  // namespace maxsdk
