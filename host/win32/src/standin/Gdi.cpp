// Device contexts, pens and fonts, with every text and line drawn recorded per window.
#include "Gdi.h"

#include "Window.h"
#include "UiAutomation.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace standin {
namespace {

// Keeps pens, brushes, fonts and device contexts in tables keyed by made-up handles, and records
// text and lines as data instead of drawing pixels. GetDC and BeginPaint create a context holding
// the default stock objects; SelectObject swaps them, and DrawTextA and LineTo copy the context's
// current settings into a DrawOp. The records are stored per window, so they outlive the context
// that made them and can be read back through uiauto. Selection counts tie the tables together:
// creating, releasing and selecting must keep them balanced, because DeleteObject relies on them.
enum class ObjKind { Pen, Brush, Font };

// One struct serves all three kinds: the pen fields matter for pens, the face and metrics for
// fonts, and color for pens and brushes.
struct GdiObject {
    ObjKind kind;
    bool stock = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF color = 0;
    std::string face;
    int pointSize = 0, weight = 400, charset = 0;
    bool italic = false;
    int averageWidth = 8, height = 16;
    int selectedIn = 0;  // device contexts that hold it
};

struct DeviceContext {
    HWND window = nullptr;
    bool painting = false;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
    POINT position{0, 0};
};

// Limits each window's record, so a window that keeps repainting cannot grow it without end.
constexpr size_t kMaxOps = 1024;

struct Gdi {
    std::map<uintptr_t, GdiObject> objects;
    std::map<uintptr_t, DeviceContext> dcs;
    std::map<HWND, std::deque<uiauto::DrawOp>> drawing;
    // Handles only count upwards in steps of 4 and are not reused, so a stale handle finds nothing
    // instead of a newer object.
    uintptr_t nextObject = 0x2000010;
    uintptr_t nextDc = 0x3000010;
    std::map<int, HGDIOBJ> stock;
};

Gdi& gdi() {
    static Gdi g;
    return g;
}

HGDIOBJ addObject(GdiObject o) {
    auto& g = gdi();
    uintptr_t h = g.nextObject;
    g.nextObject += 4;
    g.objects[h] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(h);
}

// Null for an unknown handle. The pointer stays valid while other objects are added, since
// std::map does not move its elements, but not once this object is erased.
GdiObject* object(HGDIOBJ h) {
    auto& g = gdi();
    auto it = g.objects.find(reinterpret_cast<uintptr_t>(h));
    return it == g.objects.end() ? nullptr : &it->second;
}

DeviceContext* dc(HDC h) {
    auto& g = gdi();
    auto it = g.dcs.find(reinterpret_cast<uintptr_t>(h));
    return it == g.dcs.end() ? nullptr : &it->second;
}

// Creates each stock object on first request and caches its handle, so repeated calls return the
// same one. An index outside the switch gives null and caches nothing.
HGDIOBJ stockObject(int i) {
    auto& g = gdi();
    auto it = g.stock.find(i);
    if (it != g.stock.end()) return it->second;
    GdiObject o{};
    switch (i) {
    case WHITE_PEN:
        o.kind = ObjKind::Pen;
        o.color = RGB(255, 255, 255);
        break;
    case BLACK_PEN:
        o.kind = ObjKind::Pen;
        o.color = RGB(0, 0, 0);
        break;
    case NULL_PEN:
        o.kind = ObjKind::Pen;
        o.penStyle = PS_NULL;
        break;
    case WHITE_BRUSH:
        o.kind = ObjKind::Brush;
        o.color = RGB(255, 255, 255);
        break;
    case BLACK_BRUSH:
        o.kind = ObjKind::Brush;
        o.color = RGB(0, 0, 0);
        break;
    case NULL_BRUSH: o.kind = ObjKind::Brush; break;
    case SYSTEM_FONT:
        o.kind = ObjKind::Font;
        o.face = "System";
        o.averageWidth = 8;
        o.height = 16;
        break;
    case DEFAULT_GUI_FONT:
        o.kind = ObjKind::Font;
        o.face = "MS Shell Dlg";
        o.pointSize = 8;
        o.averageWidth = 6;
        o.height = 13;
        break;
    default: return nullptr;
    }
    // This flag makes DeleteObject leave the object in place and keeps it out of LiveGdiObjects.
    o.stock = true;
    HGDIOBJ h = addObject(o);
    g.stock[i] = h;
    return h;
}

void record(HWND hwnd, uiauto::DrawOp op) {
    auto& ops = gdi().drawing[hwnd];
    ops.push_back(std::move(op));
    // The oldest entry goes first: the 1025th operation pushes out the first.
    if (ops.size() > kMaxOps) ops.pop_front();
}

HDC newDc(HWND hwnd, bool painting) {
    auto& g = gdi();
    uintptr_t h = g.nextDc;
    g.nextDc += 4;
    DeviceContext d;
    d.window = hwnd;
    d.painting = painting;
    d.pen = stockObject(BLACK_PEN);
    d.brush = stockObject(WHITE_BRUSH);
    d.font = stockObject(SYSTEM_FONT);
    // Counts the defaults as selected too, so that releaseDc can lower the count of whatever is in
    // the three slots.
    for (HGDIOBJ o : {d.pen, d.brush, d.font}) object(o)->selectedIn++;
    g.dcs[h] = d;
    return reinterpret_cast<HDC>(h);
}

bool releaseDc(HDC h) {
    auto& g = gdi();
    auto it = g.dcs.find(reinterpret_cast<uintptr_t>(h));
    if (it == g.dcs.end()) return false;
    for (HGDIOBJ o : {it->second.pen, it->second.brush, it->second.font}) {
        if (GdiObject* obj = object(o)) obj->selectedIn--;
    }
    g.dcs.erase(it);
    return true;
}

// Adding 4, half the divisor, rounds to nearest: 9 points give (54 + 4) / 8 = 7 wide and (117 + 4)
// / 8 = 15 high.
int roundedScale(int points, int numerator) { return (points * numerator + 4) / 8; }

}  // namespace

HFONT CreateFontObject(const std::string& face, int pointSize, int weight, bool italic, int charset) {
    GdiObject o{};
    o.kind = ObjKind::Font;
    o.face = face;
    o.pointSize = pointSize;
    o.weight = weight;
    o.italic = italic;
    o.charset = charset;
    // A size of 0 points would scale to 0, so both metrics are held to at least 1.
    o.averageWidth = std::max(1, roundedScale(pointSize, 6));
    o.height = std::max(1, roundedScale(pointSize, 13));
    return addObject(o);
}

bool FontMetrics(HFONT h, int* averageWidth, int* height) {
    GdiObject* o = h ? object(h) : object(stockObject(SYSTEM_FONT));
    // The outputs are left untouched on failure, so a caller's preset defaults survive.
    if (!o || o->kind != ObjKind::Font) return false;
    *averageWidth = o->averageWidth;
    *height = o->height;
    return true;
}

void ForgetDrawing(HWND hwnd) { gdi().drawing.erase(hwnd); }

}  // namespace standin

using namespace standin;

extern "C" HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd && !Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return newDc(hWnd, false);
}

extern "C" int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    DeviceContext* d = dc(hDC);
    // A context from BeginPaint is refused here and must go back through EndPaint; one from GetDC
    // must be returned with the window it was taken for.
    if (!d || d->painting || d->window != hWnd) return 0;
    return releaseDc(hDC) ? 1 : 0;
}

extern "C" HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    WindowPtr w = Find(hWnd);
    if (!w || !lpPaint) return nullptr;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = newDc(hWnd, true);
    // No update region is kept, so the whole client area is reported as needing paint.
    lpPaint->rcPaint = RECT{0, 0, ClientWidth(*w), ClientHeight(*w)};
    return lpPaint->hdc;
}

extern "C" BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
    if (!lpPaint) return FALSE;
    releaseDc(lpPaint->hdc);
    return TRUE;
}

extern "C" COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* d = dc(hdc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->textColor;
    d->textColor = color;
    return old;
}

extern "C" COLORREF WINAPI GetTextColor(HDC hdc) {
    DeviceContext* d = dc(hdc);
    return d ? d->textColor : CLR_INVALID;
}

extern "C" COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* d = dc(hdc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->bkColor;
    d->bkColor = color;
    return old;
}

extern "C" int WINAPI SetBkMode(HDC hdc, int mode) {
    DeviceContext* d = dc(hdc);
    // 0 can signal failure because neither valid mode is 0.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

extern "C" int WINAPI GetBkMode(HDC hdc) {
    DeviceContext* d = dc(hdc);
    return d ? d->bkMode : 0;
}

extern "C" int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    DeviceContext* d = dc(hdc);
    if (!d || !lpchText || !lprc) return 0;
    // A negative length means the text is zero-terminated; otherwise exactly cchText characters
    // are taken.
    std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText, static_cast<size_t>(cchText));
    int charWidth = 8, lineHeight = 16;
    FontMetrics(static_cast<HFONT>(d->font), &charWidth, &lineHeight);
    int lines = 1;
    size_t longest = 0, current = 0;
    for (char c : text) {
        // With DT_SINGLELINE a newline counts as an ordinary character. A carriage return adds no
        // width in either case.
        if (c == '\n' && !(format & DT_SINGLELINE)) {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else if (c != '\r') {
            ++current;
        }
    }
    longest = std::max(longest, current);
    int height = lines * lineHeight;
    // Measures only and records nothing. In the 8 x 16 system font "ab\ncde" has 2 lines and a
    // longest line of 3, so the rectangle becomes 24 wide and 32 high.
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + static_cast<LONG>(longest) * charWidth;
        lprc->bottom = lprc->top + height;
        return height;
    }
    uiauto::DrawOp op;
    op.kind = uiauto::DrawOp::Text;
    op.text = text;
    op.rect = *lprc;
    op.format = format;
    op.bkMode = d->bkMode;
    op.color = d->textColor;
    record(d->window, std::move(op));
    return height;
}

extern "C" HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < PS_SOLID || iStyle > PS_NULL) return nullptr;
    GdiObject o{};
    o.kind = ObjKind::Pen;
    o.penStyle = iStyle;
    o.penWidth = cWidth;
    o.color = color;
    return addObject(o);
}

extern "C" HGDIOBJ WINAPI GetStockObject(int i) { return stockObject(i); }

extern "C" HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* d = dc(hdc);
    GdiObject* o = object(h);
    if (!d || !o) return nullptr;
    // The object's kind picks the slot, so selecting a pen leaves the brush and font alone.
    HGDIOBJ* slot = o->kind == ObjKind::Pen ? &d->pen : o->kind == ObjKind::Brush ? &d->brush : &d->font;
    HGDIOBJ old = *slot;
    // Lowering the old count before raising the new one leaves the count unchanged when the same
    // object is selected again.
    if (GdiObject* prev = object(old)) prev->selectedIn--;
    *slot = h;
    o->selectedIn++;
    return old;
}

// As documented: an object still selected into a device context is not deleted.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto& g = gdi();
    auto it = g.objects.find(reinterpret_cast<uintptr_t>(ho));
    if (it == g.objects.end()) return FALSE;
    if (it->second.stock) return TRUE;
    // The caller must first select another object in its place or release the context; until then
    // the object stays alive.
    if (it->second.selectedIn > 0) return FALSE;
    g.objects.erase(it);
    return TRUE;
}

extern "C" BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DeviceContext* d = dc(hdc);
    if (!d) return FALSE;
    if (lppt) *lppt = d->position;
    d->position = POINT{x, y};
    return TRUE;
}

extern "C" BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    DeviceContext* d = dc(hdc);
    if (!d) return FALSE;
    GdiObject* pen = object(d->pen);
    uiauto::DrawOp op;
    op.kind = uiauto::DrawOp::Line;
    op.from = d->position;
    op.to = POINT{x, y};
    // The pen's values are copied, so the record stays correct after the pen is deleted. A PS_NULL
    // pen still leaves an entry, with that style in it.
    op.penStyle = pen ? pen->penStyle : PS_SOLID;
    op.penWidth = pen ? pen->penWidth : 1;
    op.color = pen ? pen->color : 0;
    record(d->window, std::move(op));
    // The end point becomes the next start, so successive LineTo calls join up.
    d->position = POINT{x, y};
    return TRUE;
}

extern "C" BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    WindowPtr w = Find(hWnd);
    if (!w) return FALSE;
    // The rectangle and erase flag are ignored: the window as a whole is marked, and painting
    // waits for UpdateWindow.
    w->needsPaint = true;
    return TRUE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hWnd) {
    WindowPtr w = Find(hWnd);
    if (!w) return FALSE;
    // A hidden window keeps its mark, so a later UpdateWindow can paint it once it is visible.
    if (w->needsPaint && (w->style & WS_VISIBLE)) {
        // Cleared before the message, so an InvalidateRect made while painting is kept for the
        // next UpdateWindow.
        w->needsPaint = false;
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

namespace uiauto {

// Returns a copy, oldest operation first, which later drawing does not change; empty when nothing
// is recorded.
std::vector<DrawOp> Drawing(HWND window) {
    auto& g = gdi();
    auto it = g.drawing.find(window);
    if (it == g.drawing.end()) return {};
    return std::vector<DrawOp>(it->second.begin(), it->second.end());
}

void ClearDrawing(HWND window) { gdi().drawing.erase(window); }

int LiveDeviceContexts() { return static_cast<int>(gdi().dcs.size()); }

int LiveGdiObjects() {
    int n = 0;
    for (auto& [h, o] : gdi().objects) n += o.stock ? 0 : 1;
    return n;
}

}  // namespace uiauto
