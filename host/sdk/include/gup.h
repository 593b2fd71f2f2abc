// GUP (global utility plug-in) and ClassDesc, the class descriptor a module hands the host.
#pragma once

#include "cstr.h"
#include "maxtypes.h"

class Interface;

class GUP {
public:
    GUP() = default;
    virtual ~GUP() = default;
    virtual HINSTANCE MaxInst();
    virtual HWND MaxWnd();
    virtual const char* MaxDllDir();
    virtual Interface* Max();
    // Runs MAXScript text through the host's interpreter before returning; FALSE when no
    // interpreter is installed or the script ended with an uncaught error.
    virtual BOOL ExecuteStringScript(const char* string);
    virtual BOOL ExecuteFileScript(const char* file);
    virtual DWORD Start() = 0;  // 0 keeps the plug-in loaded, 1 asks the host to unload it
    virtual void Stop() = 0;
    virtual DWORD Control(DWORD parameter) { return 0; }
    virtual void DeleteThis() { delete this; }
};

class ClassDesc {
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual int BeginCreate(Interface* i) { return 0; }
    virtual int EndCreate(Interface* i) { return 0; }
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual const char* GetRsrcString(INT_PTR id) { return ""; }
};

// Registers the host's custom controls with the module; the stand-in only notes the call.
void InitCustomControls(HINSTANCE hinst);

namespace maxsdk {
int CustomControlsInitCount();  // ours: calls of InitCustomControls so far
}
