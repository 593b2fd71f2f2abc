// Builds an extended in-memory dialog template (DLGTEMPLATEEX) the way a resource compiler
// lays one out, for tests that create dialogs with CreateDialogIndirectParamA.
#ifndef KORVANE_TESTS_WIN32_DIALOGTEMPLATEBUILDER_H
#define KORVANE_TESTS_WIN32_DIALOGTEMPLATEBUILDER_H

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace wintest {

// Writes the header and items of an extended dialog template into a byte vector, low byte first,
// and hands out an aligned copy for the dialog-creating call. The constructor writes the complete
// header, so every later Add can append an item and raise the item count kept at a remembered
// offset in that header. Get can be called once the items are in; it copies what has been written
// so far. The atoms here stand in an item where a class name could also be written.
constexpr WORD kButton = 0x0080;
constexpr WORD kEdit = 0x0081;
constexpr WORD kStatic = 0x0082;
constexpr WORD kListBox = 0x0083;

class DialogTemplateBuilder {
public:
    DialogTemplateBuilder(DWORD style, short x, short y, short cx, short cy, const char* title,
                          const char* typeface = "MS Shell Dlg", WORD pointSize = 8) {
        // The words 1 and 0xFFFF mark the extended layout; a reader tells it from the plain
        // DLGTEMPLATE by them.
        word(1);
        word(0xFFFF);
        dword(0);  // help id
        dword(0);  // extended style
        dword(style);
        // Kept as an offset (16 here) because a pointer would dangle when the vector grows.
        countAt_ = bytes_.size();
        word(0);
        word(static_cast<WORD>(x));
        word(static_cast<WORD>(y));
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        word(0);  // no menu
        word(0);  // default class
        string(title);
        // A reader expects the font fields exactly when the style has this bit, so both must go
        // together.
        if (style & DS_SETFONT) {
            word(pointSize);
            word(400);            // weight
            bytes_.push_back(0);  // italic
            bytes_.push_back(1);  // charset
            string(typeface);
        }
    }

    // Pads to a DWORD boundary first, since each item must start on one: a header of 34 bytes gets
    // two zero bytes.
    DialogTemplateBuilder& Add(WORD classAtom, const char* text, DWORD id, short x, short y, short cx, short cy,
                               DWORD style, DWORD exStyle = 0) {
        while (bytes_.size() % 4) bytes_.push_back(0);
        dword(0);  // help id
        dword(exStyle);
        dword(style | WS_CHILD | WS_VISIBLE);
        word(static_cast<WORD>(x));
        word(static_cast<WORD>(y));
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        dword(id);
        // 0xFFFF announces an atom instead of a class name string.
        word(0xFFFF);
        word(classAtom);
        string(text);
        word(0);  // no creation data
        WORD count;
        std::memcpy(&count, &bytes_[countAt_], 2);
        ++count;
        std::memcpy(&bytes_[countAt_], &count, 2);
        return *this;
    }

    // DWORD-aligned copy of the bytes, as CreateDialogIndirectParamA requires.
    LPCDLGTEMPLATE Get() {
        // Rounds up to whole DWORDs, so 34 bytes take 9. The pointer returned lasts until the next
        // Get or the end of the builder.
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<LPCDLGTEMPLATE>(aligned_.data());
    }

private:
    void word(WORD w) {
        bytes_.push_back(static_cast<unsigned char>(w & 0xFF));
        bytes_.push_back(static_cast<unsigned char>(w >> 8));
    }
    void dword(DWORD d) {
        word(static_cast<WORD>(d & 0xFFFF));
        word(static_cast<WORD>(d >> 16));
    }
    void string(const char* s) {
        // Widens byte by byte without a code page; the cast keeps bytes from 0x80 up from being
        // sign-extended. A null string is written like an empty one.
        for (; s && *s; ++s) word(static_cast<unsigned char>(*s));
        word(0);
    }

    std::vector<unsigned char> bytes_;
    std::vector<DWORD> aligned_;
    size_t countAt_ = 0;
};

}  // namespace wintest

#endif
