// Lookup of window classes by name, atom or dialog-template class ordinal.
#ifndef KORVANE_WIN32_STANDIN_WINDOWCLASSES_H
#define KORVANE_WIN32_STANDIN_WINDOWCLASSES_H

#include "Window.h"

namespace standin {

struct ClassInfo {
    std::string name;
    WindowKind kind;
    WNDPROC proc;
    UINT style;
    HCURSOR cursor;
};

// Null when no class of that name (case-insensitive) or atom exists.
const ClassInfo* FindClass(LPCSTR name);
// Template ordinals 0x0080..0x0085 name the predefined control classes.
const ClassInfo* ClassFromAtom(WORD atom);

}  // namespace standin

#endif
