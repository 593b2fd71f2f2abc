// InstanceKeys: new keys from the highest counter in a list, key lookup, the counter index.
#include "registry/InstanceKeys.h"

#include <cassert>
#include <functional>

#include "registry/KeyText.h"

namespace KRV {

std::string MakeInstanceKey(std::string_view key, const KeyList& list) {
    std::string_view resultPrefix = key;
    std::string_view maximum = "0";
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
                const std::string_view value = CounterDigitsAtLeastZero(counter);
                if (DecimalLess(maximum, value)) maximum = value;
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

void KeyCounterIndex::Rebuild(const KeyList& list) {
    anySplittable_ = false;
    prefixes_.Clear(list.size());
    counters_.clear();
    counterOf_.clear();
    for (const std::string& listed : list) {
        const KeySplit split = SplitKey(listed);
        if (!split.valid) continue;
        anySplittable_ = true;
        const std::string_view value = CounterDigitsAtLeastZero(split.counter);
        const std::uint32_t file = prefixes_.Add(split.prefix);
        if (file == counterOf_.size()) counterOf_.emplace_back();
        else if (!DecimalLess(CounterOf(file), value)) continue;
        // A file's first counter, or a larger one, goes to the end of the text.
        counterOf_[file] = {counters_.size(), value.size()};
        counters_ += value;
    }
}

std::string KeyCounterIndex::MakeInstanceKey(std::string_view key) const {
    std::string result;
    MakeInstanceKey(key, result);
    return result;
}

void KeyCounterIndex::MakeInstanceKey(std::string_view key, std::string& out) const {
    // `key` lies outside the storage of `out`, which the assignments below reuse.
    [[maybe_unused]] const std::less<const char*> before;
    assert(key.empty() || !before(key.data(), out.data() + out.capacity()) ||
           !before(out.data(), key.data() + key.size()));
    const KeySplit given = SplitKey(key);
    if (!given.valid || !anySplittable_) {
        out.assign(key);
        out += '1';
        return;
    }
    std::string_view maximum = "0";
    if (const std::uint32_t file = prefixes_.Find(given.prefix); file != CaseInsensitiveIndex::None) {
        maximum = CounterOf(file);
        const std::string_view own = CounterDigitsAtLeastZero(given.counter);
        if (DecimalLess(maximum, own)) maximum = own;
    }
    out.assign(given.prefix);
    AppendDecimalIncrement(maximum, out);
}

}  // namespace KRV
