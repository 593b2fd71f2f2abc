// Basic host types: Windows handles and words, time, class ids and the super class ids.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

typedef int TimeValue;         // ticks; the stand-in never animates, so every time reads the same
typedef DWORD SClass_ID;       // super class id: what kind of plug-in a class is
typedef unsigned short MtlID;  // material id of a face

#define GEOMOBJECT_CLASS_ID 0x00000010
#define HELPER_CLASS_ID 0x00000082
#define MATERIAL_CLASS_ID 0x00000C00
#define RENDERER_CLASS_ID 0x00000F00
#define GUP_CLASS_ID 0x000010E0

#define TRIOBJ_CLASS_ID 0x00000009
#define BOXOBJ_CLASS_ID 0x00000010
#define DUMMY_CLASS_ID 0x00876234
#define DMTL_CLASS_ID 0x00000002   // the standard material
#define MULTI_CLASS_ID 0x00000200  // multi/sub-object material
#define SCANLINE_RENDERER_CLASS_ID 0x00000001

// Interface::GetDir folder ids.
#define APP_STARTUPSCRIPTS_DIR 16

// Interface::RedrawViews flags.
#define REDRAW_BEGIN (1 << 0)
#define REDRAW_INTERACTIVE (1 << 1)
#define REDRAW_END (1 << 2)
#define REDRAW_NORMAL (1 << 3)

// A class id: two 32-bit words, compared as a pair.
class Class_ID {
public:
    Class_ID() = default;
    Class_ID(DWORD a, DWORD b) : a_(a), b_(b) {}
    DWORD PartA() const { return a_; }
    DWORD PartB() const { return b_; }
    bool operator==(const Class_ID& o) const { return a_ == o.a_ && b_ == o.b_; }
    bool operator!=(const Class_ID& o) const { return !(*this == o); }
    bool operator<(const Class_ID& o) const { return a_ < o.a_ || (a_ == o.a_ && b_ < o.b_); }

private:
    DWORD a_ = 0xFFFFFFFF;
    DWORD b_ = 0xFFFFFFFF;
};
