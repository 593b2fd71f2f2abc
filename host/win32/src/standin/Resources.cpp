// Module resources: the .res bytes each module registers while it loads, found by module
// handle and by type and name as FindResourceA finds them in a Windows module.
//
// A .res file is a run of entries, each DWORD-aligned: DWORD data size, DWORD header size,
// type and name (0xFFFF + ordinal, or a zero-terminated UTF-16 string), DWORD-aligned, then
// DWORD data version, WORD memory flags, WORD language, DWORD version, DWORD characteristics,
// and the data at the header's end. The first entry is an empty one of type 0.
#include "ModuleResources.h"

#include "Resources.h"

#include <windows.h>

#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <list>
#include <string>
#include <vector>

struct HRSRC__ {};

namespace standin {
namespace {

struct ResourceId {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string name;  // upper case, as the resource compiler stores names
};

struct Resource : HRSRC__ {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
};

struct Module {
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    void* handle = nullptr;  // the module's dlopen handle: its link map, as glibc hands it out
    std::list<Resource> resources;
};

// Never destroyed, so a module that unregisters at exit finds it still there.
std::list<Module>& modules() {
    static std::list<Module>* m = new std::list<Module>;
    return *m;
}

DWORD readDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD readWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Reads a type or name field at `pos` of [0, end); false when it runs past the end.
bool readId(const BYTE* base, size_t end, size_t& pos, ResourceId& out) {
    if (end - pos < 2) return false;
    if (readWord(base + pos) == 0xFFFF) {
        if (end - pos < 4) return false;
        out.isOrdinal = true;
        out.ordinal = readWord(base + pos + 2);
        pos += 4;
        return true;
    }
    for (;;) {
        if (end - pos < 2) return false;
        WORD c = readWord(base + pos);
        pos += 2;
        if (c == 0) return true;
        out.name.push_back(c < 0x80 ? static_cast<char>(std::toupper(c)) : '?');
    }
}

bool parseRes(const unsigned char* bytes, size_t size, std::list<Resource>& out) {
    size_t pos = 0;
    while (pos < size) {
        if (size - pos < 8) return false;
        DWORD dataSize = readDword(bytes + pos), headerSize = readDword(bytes + pos + 4);
        if (headerSize < 8 || headerSize > size - pos || dataSize > size - pos - headerSize) return false;
        size_t headerEnd = pos + headerSize, field = pos + 8;
        Resource r;
        if (!readId(bytes, headerEnd, field, r.type) || !readId(bytes, headerEnd, field, r.name)) return false;
        field = (field + 3) & ~static_cast<size_t>(3);
        if (field > headerEnd || headerEnd - field < 16) return false;
        r.language = readWord(bytes + field + 6);
        r.data = bytes + headerEnd;
        r.size = dataSize;
        bool placeholder = r.type.isOrdinal && r.type.ordinal == 0;
        if (!placeholder) out.push_back(std::move(r));
        size_t next = (headerEnd + dataSize + 3) & ~static_cast<size_t>(3);
        pos = next < size ? next : size;
    }
    return true;
}

void* moduleOf(const void* address) {
    Dl_info info;
    void* map = nullptr;
    if (!dladdr1(address, &info, &map, RTLD_DL_LINKMAP)) return nullptr;
    return map;
}

void* programHandle() {
    static void* program = dlopen(nullptr, RTLD_NOW);
    return program;
}

// The module a handle names; only compared, never followed, so any handle is safe to give.
Module* findModule(HMODULE hModule) {
    void* wanted = hModule && hModule != GetModuleHandleA(nullptr) ? static_cast<void*>(hModule) : programHandle();
    for (Module& m : modules()) {
        if (m.handle == wanted) return &m;
    }
    return nullptr;
}

// MAKEINTRESOURCE(n), "#n" (a decimal ordinal) or a name, compared without case.
bool idMatches(const ResourceId& id, LPCSTR wanted) {
    if (IS_INTRESOURCE(wanted))
        return id.isOrdinal && id.ordinal == static_cast<WORD>(reinterpret_cast<uintptr_t>(wanted));
    if (wanted[0] == '#') {
        char* end = nullptr;
        unsigned long n = std::strtoul(wanted + 1, &end, 10);
        return end != wanted + 1 && *end == '\0' && n <= 0xFFFF && id.isOrdinal && id.ordinal == n;
    }
    if (id.isOrdinal || id.name.size() != std::strlen(wanted)) return false;
    for (size_t i = 0; i < id.name.size(); ++i) {
        if (id.name[i] != std::toupper(static_cast<unsigned char>(wanted[i]))) return false;
    }
    return true;
}

const Resource* liveResource(HRSRC hResInfo) {
    for (Module& m : modules()) {
        for (Resource& r : m.resources) {
            if (&r == hResInfo) return &r;
        }
    }
    return nullptr;
}

}  // namespace

bool RegisterModuleResources(const unsigned char* bytes, size_t size) {
    void* handle = bytes ? moduleOf(bytes) : nullptr;
    if (!handle) return false;
    for (Module& m : modules()) {
        if (m.handle == handle) return false;
    }
    Module m;
    m.bytes = bytes;
    m.size = size;
    m.handle = handle;
    if (!parseRes(bytes, size, m.resources)) return false;
    modules().push_back(std::move(m));
    return true;
}

void UnregisterModuleResources(const unsigned char* bytes) {
    modules().remove_if([&](const Module& m) {
        if (m.bytes != bytes) return false;
        ForgetModuleCursors(m.bytes, m.bytes + m.size);
        return true;
    });
}

}  // namespace standin

using namespace standin;

extern "C" HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Module* m = findModule(hModule);
    if (!m) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    bool typeFound = false;
    for (Resource& r : m->resources) {
        if (!idMatches(r.type, lpType)) continue;
        typeFound = true;
        if (idMatches(r.name, lpName)) return &r;
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The data stays in the module, so "loading" only hands out its address.
extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    const Resource* r = liveResource(hResInfo);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(r->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const Resource* r = liveResource(hResInfo);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return r->size;
}
