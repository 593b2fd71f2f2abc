// The registry of creatable classes: Interface::CreateInstance makes objects from it, and
// MAXScript finds constructors in it by name ("Box", "VRayProxy", ...).
#pragma once

#include "animatable.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace maxsdk {

struct ClassEntry {
    std::string name;  // the MAXScript name
    SClass_ID superClassId = 0;
    Class_ID classId;
    std::function<std::unique_ptr<Animatable>()> create;
    std::string defaultNodeName;  // base of the names CreateObjectNode gives ("Box")
};

// Replaces an entry with the same ids.
void RegisterClass(ClassEntry entry);
void UnregisterClass(SClass_ID superClassId, Class_ID classId);
const ClassEntry* FindClass(SClass_ID superClassId, Class_ID classId);
const ClassEntry* FindClassByName(std::string_view name);  // case-insensitive
const ClassEntry* FindClassOf(Animatable* obj);

}  // namespace maxsdk
