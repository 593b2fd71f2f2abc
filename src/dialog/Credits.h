// The "Credits" group: two texts drawn as links, the hand cursor over them, and a double click
// that opens their web address.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

constexpr COLORREF CreditsLinkColor = RGB(39, 7, 188);
constexpr COLORREF CreditsOpenedColor = RGB(115, 20, 156);

extern const char* const CompanyName;
extern const char* const CompanyAddress;
extern const char* const StudioName;
extern const char* const StudioAddress;

// Module-level; false at load and never reset while the module is loaded.
extern bool CompanyLinkHot;
extern bool StudioLinkHot;
extern bool CompanyLinkOpened;
extern bool StudioLinkOpened;

void DrawCredits(HWND dialog);
void TrackCreditsHover(HWND dialog);
void OpenCreditsLink();
// Inside or on the border.
bool PointInRect(POINT point, const RECT& rect);

}  // namespace KRV
