// Cursors and the pointer position. System cursors and cursors loaded from a module's
// resources are shared; cursors made from bits or from cursor resource data belong to their
// creator until DestroyCursor.
#include "Frame.h"
#include "Resources.h"
#include "Window.h"
#include "UiAutomation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace standin {
namespace {

struct Cursor {
    bool shared = false;
    POINT hotSpot{0, 0};
    SIZE size{32, 32};
};

struct Cursors {
    std::map<uintptr_t, Cursor> live;
    std::map<WORD, HCURSOR> system;
    std::map<const BYTE*, HCURSOR> fromModules;  // shared cursors by the module image they came from
    uintptr_t next = 0x4000010;
    HCURSOR current = nullptr;
    bool started = false;  // the arrow is current until someone sets a cursor
    POINT pointer{kScreenWidth / 2, kScreenHeight / 2};
};

// Never destroyed: modules unregister their resources (and forget their cursors) while the
// program's static objects go away, in an order nobody controls.
Cursors& cursors() {
    static Cursors* c = new Cursors;
    return *c;
}

HCURSOR addCursor(Cursor c) {
    auto& all = cursors();
    uintptr_t h = all.next;
    all.next += 4;
    all.live[h] = c;
    return reinterpret_cast<HCURSOR>(h);
}

bool isSystemCursorId(WORD id) {
    switch (id) {
    case 32512:
    case 32513:
    case 32514:
    case 32515:
    case 32516:
    case 32640:
    case 32641:
    case 32642:
    case 32643:
    case 32644:
    case 32645:
    case 32646:
    case 32648:
    case 32649:
    case 32650:
    case 32651: return true;
    default: return false;
    }
}

DWORD readDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD readWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Size in bytes of one bitmap of `height` rows, each padded to 32 bits.
uint64_t bitmapBytes(uint64_t width, uint64_t height, uint64_t bits) { return (width * bits + 31) / 32 * 4 * height; }

// Hot spot, then the image's BITMAPINFOHEADER: its width, height (image and mask) and depth.
bool imageShape(const BYTE* data, DWORD size, int32_t* width, int32_t* height, WORD* bits) {
    if (size < 4 + 40) return false;
    *width = static_cast<int32_t>(readDword(data + 8));
    *height = static_cast<int32_t>(readDword(data + 12)) / 2;
    *bits = readWord(data + 18);
    return true;
}

// A cursor group (RT_GROUP_CURSOR: WORD reserved, WORD type 2, WORD count, then 14 bytes per
// image: WORD width, WORD height, WORD planes, WORD bit count, DWORD size, WORD RT_CURSOR id)
// gives the image nearest the cursor size of 32 x 32 and, among equals, the deepest. The depth
// is read from the image itself: resource compilers write 1 in the group for every image.
HCURSOR LoadModuleCursor(HINSTANCE module, LPCSTR name) {
    HRSRC group = FindResourceA(module, name, RT_GROUP_CURSOR);
    if (!group) return nullptr;
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    DWORD dirSize = SizeofResource(module, group);
    if (!dir || dirSize < 6 || readWord(dir + 2) != 2) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    WORD count = readWord(dir + 4);
    if (dirSize < 6 + 14u * count) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HRSRC best = nullptr;
    int bestDistance = 0;
    WORD bestBits = 0;
    for (WORD i = 0; i < count; ++i) {
        WORD id = readWord(dir + 6 + 14 * i + 12);
        HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), RT_CURSOR);
        if (!image) continue;
        int32_t width = 0, height = 0;
        WORD bits = 0;
        if (!imageShape(static_cast<const BYTE*>(LockResource(LoadResource(module, image))),
                        SizeofResource(module, image), &width, &height, &bits) ||
            bits > 32)
            continue;
        int distance = std::abs(width - 32) + std::abs(height - 32);
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = image;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    if (!best) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // As LoadCursor: the cursor of the standard size, shared, so loading it again gives the same
    // handle and DestroyCursor leaves it alive.
    auto& all = cursors();
    BYTE* bytes = static_cast<BYTE*>(LockResource(LoadResource(module, best)));
    auto it = all.fromModules.find(bytes);
    if (it != all.fromModules.end()) return it->second;
    HCURSOR c = reinterpret_cast<HCURSOR>(
        CreateIconFromResourceEx(bytes, SizeofResource(module, best), FALSE, 0x00030000, 32, 32, LR_DEFAULTCOLOR));
    if (!c) return nullptr;
    all.live[reinterpret_cast<uintptr_t>(c)].shared = true;
    all.fromModules[bytes] = c;
    return c;
}

}  // namespace

void ForgetModuleCursors(const void* begin, const void* end) {
    auto& from = cursors().fromModules;
    for (auto it = from.begin(); it != from.end();) {
        bool inModule = static_cast<const void*>(it->first) >= begin && static_cast<const void*>(it->first) < end;
        it = inModule ? from.erase(it) : std::next(it);
    }
}

}  // namespace standin

using namespace standin;

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    auto& all = cursors();
    // A null module means the system's cursors, not the program's own resources.
    if (!hInstance) {
        WORD id = IS_INTRESOURCE(lpCursorName) ? static_cast<WORD>(reinterpret_cast<uintptr_t>(lpCursorName)) : 0;
        if (isSystemCursorId(id)) {
            auto it = all.system.find(id);
            if (it != all.system.end()) return it->second;
            Cursor c;
            c.shared = true;
            HCURSOR h = addCursor(c);
            all.system[id] = h;
            return h;
        }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return LoadModuleCursor(hInstance, lpCursorName);
}

extern "C" HCURSOR WINAPI GetCursor(void) {
    auto& all = cursors();
    if (!all.started) {
        all.started = true;
        all.current = LoadCursorA(nullptr, IDC_ARROW);
    }
    return all.current;
}

extern "C" HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    auto& all = cursors();
    HCURSOR previous = GetCursor();
    if (hCursor && !all.live.count(reinterpret_cast<uintptr_t>(hCursor))) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    all.current = hCursor;
    return previous;
}

extern "C" BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    auto& all = cursors();
    auto it = all.live.find(reinterpret_cast<uintptr_t>(hCursor));
    if (it == all.live.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (it->second.shared) return TRUE;  // shared cursors live on
    all.live.erase(it);
    if (all.current == hCursor) all.current = nullptr;
    return TRUE;
}

extern "C" HCURSOR WINAPI CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                                       const VOID* pvANDPlane, const VOID* pvXORPlane) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 256 || nHeight > 256 || !pvANDPlane || !pvXORPlane || xHotSpot < 0 ||
        yHotSpot < 0 || xHotSpot >= nWidth || yHotSpot >= nHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Cursor c;
    c.hotSpot = POINT{xHotSpot, yHotSpot};
    c.size = SIZE{nWidth, nHeight};
    return addCursor(c);
}

// Cursor resource data: the hot spot as two WORDs, then a device-independent bitmap
// (BITMAPINFOHEADER, colour table, XOR image, AND mask; the height counts both images).
// Icon data is the same without the hot spot. Every size is checked against dwResSize.
extern "C" HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer,
                                                 int cxDesired, int cyDesired, UINT) {
    auto bad = [] {
        SetLastError(ERROR_INVALID_DATA);
        return static_cast<HICON>(nullptr);
    };
    if (!presbits || (dwVer != 0x00030000 && dwVer != 0x00020000)) return bad();
    const BYTE* p = presbits;
    uint64_t left = dwResSize;
    POINT hot{0, 0};
    if (!fIcon) {
        if (left < 4) return bad();
        hot = POINT{readWord(p), readWord(p + 2)};
        p += 4;
        left -= 4;
    }
    if (left < 40 || readDword(p) < 40 || readDword(p) > left) return bad();
    int32_t width = static_cast<int32_t>(readDword(p + 4));
    int32_t height2 = static_cast<int32_t>(readDword(p + 8));
    WORD planes = readWord(p + 12), bits = readWord(p + 14);
    DWORD compression = readDword(p + 16), colorsUsed = readDword(p + 32);
    if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512 || height2 % 2 != 0 || planes != 1 ||
        compression != 0)
        return bad();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return bad();
    int32_t height = height2 / 2;
    uint64_t colors = bits <= 8 ? (colorsUsed ? colorsUsed : (1u << bits)) : colorsUsed;
    uint64_t need = readDword(p) + colors * 4 +
                    bitmapBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), bits) +
                    bitmapBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 1);
    if (need > left) return bad();
    if (hot.x >= width || hot.y >= height) return bad();
    Cursor c;
    c.hotSpot = fIcon ? POINT{width / 2, height / 2} : hot;
    c.size = SIZE{cxDesired > 0 ? cxDesired : width, cyDesired > 0 ? cyDesired : height};
    return addCursor(c);
}

extern "C" BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    *lpPoint = cursors().pointer;
    return TRUE;
}

// As on Windows, moving the pointer is input: a WM_MOUSEMOVE follows with the next message loop.
extern "C" BOOL WINAPI SetCursorPos(int X, int Y) {
    cursors().pointer = POINT{std::clamp(X, 0, kScreenWidth - 1), std::clamp(Y, 0, kScreenHeight - 1)};
    QueuePointerMove(cursors().pointer);
    return TRUE;
}

namespace uiauto {

bool CursorInfo(HCURSOR cursor, POINT* hotSpot, SIZE* size) {
    auto& all = cursors();
    auto it = all.live.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == all.live.end()) return false;
    if (hotSpot) *hotSpot = it->second.hotSpot;
    if (size) *size = it->second.size;
    return true;
}

int LiveCursors() {
    int n = 0;
    for (auto& [h, c] : cursors().live) n += c.shared ? 0 : 1;
    return n;
}

}  // namespace uiauto
