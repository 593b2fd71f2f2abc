// Fuzz target: arbitrary text as a scene file and as a user-property buffer.
#include "maxsdk.h"
#include "UserPropsReference.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<INode*> added;
    if (maxsdk::LoadSceneText(text, "fuzz", &added, &error)) {
        // What was read must write out and read back exactly: the same scene, the same text.
        const std::string saved = maxsdk::SceneToText();
        maxsdk::actions::New();
        if (!maxsdk::LoadSceneText(saved, "fuzz-saved", nullptr, &error)) __builtin_trap();
        if (maxsdk::SceneToText() != saved) __builtin_trap();
        maxsdk::actions::New();
        maxsdk::ReleaseUnusedMemory();
    }
    const std::size_t cut = text.find('\0');
    const std::string key = text.substr(0, cut == std::string::npos ? 8 : cut);
    const auto line = maxsdk::userprops::FindLine(text, key);
    const auto expected = userprops_reference::FindLine(text, key);
    if (line.has_value() != expected.has_value()) __builtin_trap();
    if (line && (line->begin != expected->begin || line->end != expected->end || line->value != expected->value))
        __builtin_trap();
    if (!maxsdk::userprops::CheckKeyValue(key, "value")) {
        std::string after = text;
        maxsdk::userprops::SetValue(after, key, "value");
        if (after != userprops_reference::WithValue(text, key, "value")) __builtin_trap();
        auto found = maxsdk::userprops::FindLine(after, key);
        if (!found || found->value != "value") __builtin_trap();
    }
    return 0;
}
