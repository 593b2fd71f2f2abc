// The credits panel: the studio text (control 1023) and the company text (1024) drawn as
// underlined links over their empty static controls, the hand cursor while the pointer is over
// one, and the shell's "open" on a double click.
#include "dialog/Credits.h"

#include "dialog/ControlIds.h"
#include "gateway/ModuleState.h"

namespace KRV {

const char* const CompanyName = "Korvane Software";
const char* const CompanyAddress = "http://www.example.org/korvane";
const char* const StudioName = "Korvane Studio";
const char* const StudioAddress = "http://www.example.org/korvane/studio";

bool CompanyLinkHot = false;
bool StudioLinkHot = false;
bool CompanyLinkOpened = false;
bool StudioLinkOpened = false;

// The text centred at the top of the control's client area, underlined along its last row,
// in the control's own device context and default font.
static void DrawLink(HWND control, const char* text, COLORREF color) {
    if (!control) return;
    HDC dc = GetDC(control);
    if (!dc) return;
    RECT client{};
    GetClientRect(control, &client);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_INTERNAL);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ previous = SelectObject(dc, pen);
    // The client rectangle's bottom is the first row outside it; the row above is the last one
    // a control's device context shows.
    MoveToEx(dc, client.left, client.bottom - 1, nullptr);
    LineTo(dc, client.right, client.bottom - 1);
    SelectObject(dc, previous);
    DeleteObject(pen);
    ReleaseDC(control, dc);
}

void DrawCredits(HWND dialog) {
    const HWND company = GetDlgItem(dialog, IDC_COMPANY_TEXT);
    const HWND studio = GetDlgItem(dialog, IDC_STUDIO_TEXT);
    DrawLink(studio, StudioName, StudioLinkOpened ? CreditsOpenedColor : CreditsLinkColor);
    DrawLink(company, CompanyName, CompanyLinkOpened ? CreditsOpenedColor : CreditsLinkColor);
}

bool PointInRect(POINT point, const RECT& rect) {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

// The cursor changes only when the pointer enters or leaves the control's window rectangle.
static void TrackLink(HWND control, POINT pointer, bool& hot) {
    if (!control) return;
    RECT rect{};
    GetWindowRect(control, &rect);
    const bool inside = PointInRect(pointer, rect);
    if (inside && !hot) {
        hot = true;
        if (GetCursor() != HandCursor) SetCursor(HandCursor);
    } else if (!inside && hot) {
        hot = false;
        SetCursor(SavedCursor);
    }
}

void TrackCreditsHover(HWND dialog) {
    POINT pointer{};
    GetCursorPos(&pointer);
    TrackLink(GetDlgItem(dialog, IDC_COMPANY_TEXT), pointer, CompanyLinkHot);
    TrackLink(GetDlgItem(dialog, IDC_STUDIO_TEXT), pointer, StudioLinkHot);
}

static void OpenAddress(const char* address) {
    Interface* ip = theUtility.maxInterface;
    ShellExecuteA(ip ? ip->GetMAXHWnd() : nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenCreditsLink() {
    if (CompanyLinkHot) {
        OpenAddress(CompanyAddress);
        CompanyLinkOpened = true;
    } else if (StudioLinkHot) {
        OpenAddress(StudioAddress);
        StudioLinkOpened = true;
    }
}

}  // namespace KRV
