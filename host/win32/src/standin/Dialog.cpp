// Modeless dialogs from in-memory templates, and the dialog manager's default handling.
#include "DialogTemplate.h"
#include "Frame.h"
#include "Gdi.h"
#include "Window.h"
#include "WindowClasses.h"

#include <algorithm>

namespace standin {
namespace {

constexpr size_t kTemplateLimit = 1 << 20;

bool isVisibleEnabled(const Window& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

HWND firstTabStop(const Window& dlg) {
    for (HWND child : dlg.children) {
        WindowPtr c = Find(child);
        if (c && (c->style & WS_TABSTOP) && isVisibleEnabled(*c)) return child;
    }
    return nullptr;
}

void restoreFocus(Window& dlg) {
    HWND target = Find(dlg.lastFocus) ? dlg.lastFocus : firstTabStop(dlg);
    if (target) SetFocus(target);
}

// Messages whose dialog-procedure result is the message result itself, not DWLP_MSGRESULT.
bool returnsProcResult(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG:
    case 0x0132:
    case 0x0133:
    case 0x0134:
    case 0x0135:
    case 0x0136:
    case 0x0137:
    case WM_CTLCOLORSTATIC:
    case 0x0039:  // WM_COMPAREITEM
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
        return true;
    default: return false;
    }
}

LRESULT defaultDialogHandling(HWND hwnd, Window& dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE: {
        // As the system's dialog manager: a close is a click on IDCANCEL, posted.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel)) {
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        }
        return 0;
    }
    case WM_SETFOCUS: restoreFocus(dlg); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) restoreFocus(dlg);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(dlg.font);
    case WM_SETFONT: dlg.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_INITDIALOG:
    case WM_ERASEBKGND: return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

int toPixelsX(int du, const Window& dlg) { return MulDiv(du, dlg.baseUnitX, 4); }
int toPixelsY(int du, const Window& dlg) { return MulDiv(du, dlg.baseUnitY, 8); }

void destroyFailed(HWND dlg) {
    if (Find(dlg)) DestroyWindow(dlg);
}

}  // namespace

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(hwnd);
    if (!w) return 0;
    w->msgResult = 0;
    INT_PTR result = 0;
    if (w->dlgProc) result = w->dlgProc(hwnd, msg, wParam, lParam);
    if (!result) {
        if (!Find(hwnd)) return 0;
        return defaultDialogHandling(hwnd, *w, msg, wParam, lParam);
    }
    if (returnsProcResult(msg)) return result;
    // The result slot of a window that destroyed itself reads as 0.
    return Find(hwnd) ? w->msgResult : 0;
}

}  // namespace standin

using namespace standin;

namespace {

// A dialog from the template in `size` bytes at `bytes`.
HWND createDialog(HINSTANCE hInstance, const void* bytes, size_t size, HWND hWndParent, DLGPROC lpDialogFunc,
                  LPARAM dwInitParam) {
    DialogTemplate t;
    if (!ParseDialogTemplate(bytes, size, t, nullptr)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::string className = "#32770";
    if (!t.windowClass.empty()) {
        const ClassInfo* cls =
            t.windowClass.isOrdinal ? ClassFromAtom(t.windowClass.ordinal) : FindClass(t.windowClass.text.c_str());
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        className = cls->name;
    }

    HFONT font = nullptr;
    int baseX = 8, baseY = 16;  // the system font's base units
    if (t.hasFont) {
        // Point size 0x7FFF asks for the message-box font: 8-point "MS Shell Dlg" here.
        if (t.pointSize == 0x7FFF) {
            t.pointSize = 8;
            t.typeface = "MS Shell Dlg";
        }
        font = CreateFontObject(t.typeface, t.pointSize, t.extended ? t.weight : 400, t.italic != 0, t.charset);
        FontMetrics(font, &baseX, &baseY);
    }

    // The template gives the client area; the frame is added around it.
    DWORD style = t.style & ~WS_VISIBLE;
    RECT frame = FrameInsets(style, t.exStyle);
    int clientW = MulDiv(t.cx, baseX, 4), clientH = MulDiv(t.cy, baseY, 8);
    int width = clientW + frame.left + frame.right, height = clientH + frame.top + frame.bottom;
    int x = MulDiv(t.x, baseX, 4), y = MulDiv(t.y, baseY, 8);
    if (!(style & WS_CHILD)) {
        if (t.style & DS_CENTER) {
            x = (kScreenWidth - width) / 2;
            y = (kScreenHeight - height) / 2;
        } else if (!(t.style & DS_ABSALIGN)) {
            if (WindowPtr owner = Find(hWndParent)) {
                POINT o = ClientOrigin(*owner);
                x += o.x;
                y += o.y;
            }
        }
        x = std::max(0, std::min(x, kScreenWidth - width));
        y = std::max(0, std::min(y, kScreenHeight - height));
    }
    HWND dlg = CreateWindowInternal(t.exStyle, className, t.title, style, RECT{x, y, x + width, y + height}, hWndParent,
                                    0, hInstance, nullptr);
    if (!dlg) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    WindowPtr d = Find(dlg);
    d->kind = WindowKind::Dialog;
    d->dlgProc = lpDialogFunc;
    d->baseUnitX = baseX;
    d->baseUnitY = baseY;
    d->ownedFont = font;
    d->font = font;
    d->dlgUser = 0;

    if (font) SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (!Find(dlg)) return nullptr;

    for (const DialogItemTemplate& item : t.items) {
        const ClassInfo* cls = item.windowClass.isOrdinal ? ClassFromAtom(item.windowClass.ordinal)
                                                          : FindClass(item.windowClass.text.c_str());
        if (!cls) {
            if (t.style & DS_NOFAILCREATE) continue;
            destroyFailed(dlg);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        int cx = toPixelsX(item.x, *d), cy = toPixelsY(item.y, *d);
        RECT r{cx, cy, cx + toPixelsX(item.cx, *d), cy + toPixelsY(item.cy, *d)};
        // A title given as an ordinal names a resource (an icon); the text stays empty.
        std::string title = item.title.isOrdinal ? std::string() : item.title.text;
        LPVOID extra = item.extra.empty() ? nullptr : const_cast<BYTE*>(item.extra.data());
        HWND ctrl = CreateWindowInternal(item.exStyle | WS_EX_NOPARENTNOTIFY, cls->name, title, item.style | WS_CHILD,
                                         r, dlg, static_cast<int>(item.id), hInstance, extra);
        if (!Find(dlg)) return nullptr;
        if (!ctrl) {
            if (t.style & DS_NOFAILCREATE) continue;
            destroyFailed(dlg);
            return nullptr;
        }
        if (font) SendMessageA(ctrl, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (!Find(dlg)) return nullptr;
    }

    HWND focus = firstTabStop(*d);
    LRESULT wantsFocus = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), dwInitParam);
    if (!Find(dlg)) return nullptr;
    if (wantsFocus) {
        // The procedure may have changed the controls, so the first tab stop is looked up again.
        if (HWND first = firstTabStop(*d)) {
            SetFocus(first);
        } else if (!(style & WS_CHILD)) {
            SetFocus(dlg);
        }
    }
    if (Find(dlg) && (t.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOWNORMAL);
    return Find(dlg) ? dlg : nullptr;
}

}  // namespace

extern "C" HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return createDialog(hInstance, lpTemplate, kTemplateLimit, hWndParent, lpDialogFunc, dwInitParam);
}

// The template is the module's RT_DIALOG resource, read no further than the resource's size.
extern "C" HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    HRSRC found = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
    if (!found) return nullptr;  // the reason is in the last error
    const void* bytes = LockResource(LoadResource(hInstance, found));
    if (!bytes) return nullptr;
    return createDialog(hInstance, bytes, SizeofResource(hInstance, found), hWndParent, lpDialogFunc, dwInitParam);
}

// A modeless dialog is only hidden and marked ended; DestroyWindow removes it.
extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    WindowPtr d = Find(hDlg);
    if (!d || d->kind != WindowKind::Dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    d->ended = true;
    d->endResult = nResult;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

extern "C" BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    WindowPtr d = Find(hDlg);
    if (!d || d->kind != WindowKind::Dialog || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lpRect->left = toPixelsX(lpRect->left, *d);
    lpRect->right = toPixelsX(lpRect->right, *d);
    lpRect->top = toPixelsY(lpRect->top, *d);
    lpRect->bottom = toPixelsY(lpRect->bottom, *d);
    return TRUE;
}

extern "C" LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

extern "C" BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND b = GetDlgItem(hDlg, nIDButton);
    if (!b) return FALSE;
    SendMessageA(b, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND b = GetDlgItem(hDlg, nIDButton);
    return b ? static_cast<UINT>(SendMessageA(b, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    WindowPtr d = Find(hDlg);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (HWND child : std::vector<HWND>(d->children)) {
        WindowPtr c = Find(child);
        if (!c || c->id < nIDFirstButton || c->id > nIDLastButton) continue;
        SendMessageA(child, BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}
