// Window classes: the predefined control classes and the ones a program registers.
#include "WindowClasses.h"

#include <strings.h>

#include <map>

namespace standin {
namespace {

struct Registry {
    std::map<std::string, ClassInfo> byName;  // lower-case name
    std::map<ATOM, std::string> byAtom;
    ATOM nextAtom = 0xC000;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

Registry& registry() {
    static Registry r = [] {
        Registry reg;
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        reg.byName["button"] = {"Button", WindowKind::Button, ButtonProc, CS_DBLCLKS, arrow};
        reg.byName["edit"] = {"Edit", WindowKind::Edit, EditProc, CS_DBLCLKS, LoadCursorA(nullptr, IDC_IBEAM)};
        reg.byName["static"] = {"Static", WindowKind::Static, StaticProc, CS_DBLCLKS, arrow};
        reg.byName["listbox"] = {"ListBox", WindowKind::ListBox, ListBoxProc, CS_DBLCLKS, arrow};
        reg.byName["scrollbar"] = {"ScrollBar", WindowKind::ScrollBar, DefWindowProcA, CS_DBLCLKS, arrow};
        reg.byName["combobox"] = {"ComboBox", WindowKind::ComboBox, DefWindowProcA, CS_DBLCLKS, arrow};
        reg.byName["#32770"] = {"#32770", WindowKind::Dialog, DialogProc, CS_DBLCLKS, arrow};
        return reg;
    }();
    return r;
}

}  // namespace

const ClassInfo* FindClass(LPCSTR name) {
    auto& r = registry();
    if (!name) return nullptr;
    std::string key;
    if (IS_INTRESOURCE(name)) {
        auto it = r.byAtom.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        if (it == r.byAtom.end()) return nullptr;
        key = it->second;
    } else {
        key = lower(name);
    }
    auto it = r.byName.find(key);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ClassInfo* ClassFromAtom(WORD atom) {
    switch (atom) {
    case 0x0080: return FindClass("Button");
    case 0x0081: return FindClass("Edit");
    case 0x0082: return FindClass("Static");
    case 0x0083: return FindClass("ListBox");
    case 0x0084: return FindClass("ScrollBar");
    case 0x0085: return FindClass("ComboBox");
    default: return FindClass(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom)));
    }
}

}  // namespace standin

using namespace standin;

extern "C" ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& r = registry();
    std::string key = lower(wc->lpszClassName);
    if (r.byName.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = r.nextAtom++;
    r.byName[key] = {wc->lpszClassName, WindowKind::Generic, wc->lpfnWndProc, wc->style, wc->hCursor};
    r.byAtom[atom] = key;
    return atom;
}
