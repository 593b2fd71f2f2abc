// The stand-in's graphics objects: fonts with fixed metrics, pens, device contexts and the
// per-window record of what was drawn.
#ifndef KORVANE_WIN32_STANDIN_GDI_H
#define KORVANE_WIN32_STANDIN_GDI_H

#include <windows.h>

#include <string>

namespace standin {

// A font of the given face and size. Its metrics are fixed so that geometry is predictable:
// average character width = round(points * 6 / 8), height = round(points * 13 / 8), so
// 8-point "MS Shell Dlg" gives the familiar dialog base units 6 x 13.
HFONT CreateFontObject(const std::string& face, int pointSize, int weight, bool italic, int charset);
// False when h is not a font. The system font (no font selected) is 8 x 16.
bool FontMetrics(HFONT h, int* averageWidth, int* height);

// A window went away, or painted itself: its drawing record goes.
void ForgetDrawing(HWND hwnd);

}  // namespace standin

#endif
