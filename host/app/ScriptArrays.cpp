// Arrays of strings or integers as results of the host's script functions.
#include "ScriptArrays.h"

#include "MaxScriptHost.h"

namespace maxhost {

Value* StringArray(const std::vector<std::string>& items) {
    std::vector<Value*> values;
    values.reserve(items.size());
    for (const std::string& s : items) values.push_back(maxscript::MakeString(s));
    return maxscript::MakeArray(values);
}

Value* IntegerArray(const std::vector<int>& items) {
    std::vector<Value*> values;
    values.reserve(items.size());
    for (int i : items) values.push_back(maxscript::MakeInteger(i));
    return maxscript::MakeArray(values);
}

}  // namespace maxhost
