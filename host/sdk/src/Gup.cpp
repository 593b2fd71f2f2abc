// GUP's services: the host, its window and module, and script execution.
#include "gup.h"
#include "interface.h"
#include "ScriptBridge.h"

#include <fstream>
#include <sstream>

HINSTANCE GUP::MaxInst() { return nullptr; }
HWND GUP::MaxWnd() { return GetCOREInterface()->GetMAXHWnd(); }
const char* GUP::MaxDllDir() { return ""; }
Interface* GUP::Max() { return GetCOREInterface(); }

BOOL GUP::ExecuteStringScript(const char* string) {
    maxsdk::ScriptEngine* engine = maxsdk::GetScriptEngine();
    if (!engine || !string) return FALSE;
    return engine->ExecuteString(string) ? TRUE : FALSE;
}

BOOL GUP::ExecuteFileScript(const char* file) {
    if (!file) return FALSE;
    std::ifstream in(file, std::ios::binary);
    if (!in) return FALSE;
    std::ostringstream text;
    text << in.rdbuf();
    return ExecuteStringScript(text.str().c_str());
}
