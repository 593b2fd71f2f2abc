// The stand-in 3ds Max SDK: everything a plug-in uses, in one include.
#pragma once

#include "animatable.h"
#include "class_registry.h"
#include "cstr.h"
#include "geometry.h"
#include "gup.h"
#include "hold.h"
#include "inode.h"
#include "interface.h"
#include "maxexception.h"
#include "maxtypes.h"
#include "mesh.h"
#include "mtl.h"
#include "objects.h"
#include "script_bridge.h"
#include "viewexp.h"
