// Stand-in for the message-cracker helpers on POSIX: the coordinates packed in an LPARAM.
#ifndef KORVANE_STANDIN_WINDOWSX_H
#define KORVANE_STANDIN_WINDOWSX_H

#include <windows.h>

#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

#endif
