// MeshSaveState: what an incremental save keeps between BeginSave and EndSave.
#pragma once

#include <cstdint>

#include "meshfile/GrowArray.h"
#include "meshfile/MeshBox.h"

class RawFile;

struct SaveEntry {
    MeshBox bbox;
    uint32_t flags = 0;
    uint64_t fileOffset = 0;  // where the voxel's block starts
};

struct MeshSaveState {
    GrowArray<SaveEntry> entries{100};
    RawFile* stream = nullptr;  // not owned
    uint64_t tableOffsetPos = 0;
    bool failed = false;  // some write, seek or position query of this save failed
};
