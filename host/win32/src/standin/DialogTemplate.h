// Reading an in-memory dialog template: the extended form (DLGTEMPLATEEX, dlgVer 1 and
// signature 0xFFFF) and the classic DLGTEMPLATE, as CreateDialogIndirectParamA takes them.
#ifndef KORVANE_WIN32_STANDIN_DIALOGTEMPLATE_H
#define KORVANE_WIN32_STANDIN_DIALOGTEMPLATE_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

// A name-or-ordinal field: 0x0000 (none), 0xFFFF + ordinal, or a zero-terminated string.
struct SzOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string text;  // 8-bit: characters above 0xFF become '?'
    bool empty() const { return !isOrdinal && text.empty(); }
};

struct DialogItemTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    SzOrOrdinal windowClass;
    SzOrOrdinal title;
    std::vector<BYTE> extra;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrdinal menu;
    SzOrOrdinal windowClass;
    std::string title;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::string typeface;
    std::vector<DialogItemTemplate> items;
};

// Reads at most `size` bytes. False, with the reason in *error, when the bytes end early
// or a field is malformed; nothing is read past `size`.
bool ParseDialogTemplate(const void* bytes, size_t size, DialogTemplate& out, std::string* error);

}  // namespace standin

#endif
