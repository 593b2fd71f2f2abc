// Animatable: the base of every object the host creates from a class id, with a small typed
// property interface through which MAXScript reads and writes .filename, .display, .name ...
#pragma once

#include "cstr.h"
#include "geometry.h"
#include "maxtypes.h"

#include <string>
#include <variant>
#include <vector>

namespace maxsdk {

using PropertyValue =
    std::variant<std::monostate, bool, int, float, std::string, Point3, Color, std::vector<std::string>>;

enum class PropertyStatus {
    Ok,
    Unknown,    // the class has no property of that name
    WrongType,  // the value's kind does not fit the property
    BadValue,   // right kind, value out of range
    ReadOnly,
};

// Property names compare case-insensitively, as MAXScript names do.
bool SameName(std::string_view a, std::string_view b);

}  // namespace maxsdk

class Animatable {
public:
    virtual ~Animatable();
    virtual Class_ID ClassID() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual void GetClassName(TSTR& s);  // the registry's name of the class

    // Property access by case-insensitive name. Numbers convert between int and float
    // (a float given to an int property is truncated).
    virtual std::vector<std::string> PropertyNames() const { return {}; }
    virtual maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const;
    virtual maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value);
};

// Plain objects of the scene.
class Object : public Animatable {};
class GeomObject : public Object {};
class HelperObject : public Object {};

// Helpers for property implementations: read a number of either kind.
namespace maxsdk {
bool PropertyAsInt(const PropertyValue& v, int& out);
bool PropertyAsFloat(const PropertyValue& v, float& out);
}  // namespace maxsdk
