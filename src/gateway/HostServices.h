// The plug-in's one gateway to the host: the 3ds Max SDK stand-in (or the real platform on
// Windows for the Windows API), MAXScript and the Windows user interface, the Open dialog and
// the shell included.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "maxsdk.h"
#include "maxscript.h"
