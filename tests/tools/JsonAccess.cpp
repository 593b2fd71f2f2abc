// Checked access to parsed JSON for the tests: a missing member fails the test, not the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "JsonCheck.h"

namespace testjson {
namespace {

const Value& Missing() {
    static const Value none;
    return none;
}

}  // namespace

const Value& Value::operator[](const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return members[i];
    ADD_FAILURE() << "JSON member '" << name << "' missing";
    return Missing();
}

const Value& Value::operator[](std::size_t index) const {
    if (index < items.size()) return items[index];
    ADD_FAILURE() << "JSON index " << index << " out of range (" << items.size() << " items)";
    return Missing();
}

bool Value::Has(const std::string& name) const {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

double Value::AsDouble() const {
    EXPECT_EQ(kind, Number);
    return std::strtod(text.c_str(), nullptr);
}

unsigned long long Value::AsUnsigned() const {
    EXPECT_EQ(kind, Number);
    EXPECT_EQ(text.find_first_of("-.eE"), std::string::npos) << text;
    return std::strtoull(text.c_str(), nullptr, 10);
}

long long Value::AsSigned() const {
    EXPECT_EQ(kind, Number);
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace testjson
