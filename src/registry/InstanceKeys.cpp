#include "registry/InstanceKeys.h"

#include "registry/KeyText.h"

namespace KRV {

std::string MakeInstanceKey(std::string_view key, const KeyList& list) {
    std::string_view resultPrefix = key;
    std::string maximum = "0";
    const KeySplit given = SplitKey(key);
    if (given.valid) {
        for (const std::string& listed : list) {
            const KeySplit other = SplitKey(listed);
            if (!other.valid) continue;
            // Once any listed key can be split, the result is the given key's prefix, even when
            // no listed key belongs to the same file.
            resultPrefix = given.prefix;
            if (!EqualsIgnoreCase(given.prefix, other.prefix)) continue;
            for (const std::string_view counter : {given.counter, other.counter}) {
                std::string value = CounterValueAtLeastZero(counter);
                if (DecimalLess(maximum, value)) maximum = std::move(value);
            }
        }
    }
    std::string result(resultPrefix);
    result += DecimalIncrement(maximum);
    return result;
}

std::int64_t FindKeyIndex(std::string_view text, const KeyList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (EqualsIgnoreCase(text, list[i])) return static_cast<std::int64_t>(i);
    return -1;
}

KeyCounterIndex::KeyCounterIndex(const KeyList& list) {
    for (const std::string& listed : list) {
        const KeySplit split = SplitKey(listed);
        if (!split.valid) continue;
        anySplittable_ = true;
        std::string value = CounterValueAtLeastZero(split.counter);
        auto [it, inserted] = maxCounterByPrefix_.try_emplace(FoldAscii(split.prefix), value);
        if (!inserted && DecimalLess(it->second, value)) it->second = std::move(value);
    }
}

std::string KeyCounterIndex::MakeInstanceKey(std::string_view key) const {
    const KeySplit given = SplitKey(key);
    if (!given.valid || !anySplittable_) return std::string(key) + "1";
    std::string maximum = "0";
    const auto it = maxCounterByPrefix_.find(FoldAscii(given.prefix));
    if (it != maxCounterByPrefix_.end()) {
        maximum = it->second;
        std::string own = CounterValueAtLeastZero(given.counter);
        if (DecimalLess(maximum, own)) maximum = std::move(own);
    }
    std::string result(given.prefix);
    result += DecimalIncrement(maximum);
    return result;
}

}  // namespace KRV
