// InstanceKeys: new keys from the highest counter in a list, key lookup, the counter index.
#include "registry/InstanceKeys.h"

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
    text_.clear();
    entries_.clear();
    std::size_t capacity = 16;
    while (capacity < 2 * list.size()) capacity *= 2;
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (const std::string& listed : list) {
        const KeySplit split = SplitKey(listed);
        if (!split.valid) continue;
        anySplittable_ = true;
        const std::string_view value = CounterDigitsAtLeastZero(split.counter);
        const std::uint64_t hash = HashIgnoreCase(split.prefix);
        std::size_t at = hash & mask;
        for (; slots_[at] != 0; at = (at + 1) & mask) {
            const Entry& e = entries_[slots_[at] - 1];
            if (e.hash == hash && EqualsIgnoreCase(Text(e.prefixOffset, e.prefixLength), split.prefix)) break;
        }
        if (slots_[at] == 0) {
            slots_[at] = static_cast<std::uint32_t>(entries_.size() + 1);
            entries_.push_back(Entry{hash, text_.size(), split.prefix.size(), text_.size() + split.prefix.size(),
                                     value.size()});
            text_ += split.prefix;
            text_ += value;
            continue;
        }
        Entry& e = entries_[slots_[at] - 1];
        if (DecimalLess(Text(e.counterOffset, e.counterLength), value)) {
            // A larger counter for a file already seen goes to the end of the text.
            e.counterOffset = text_.size();
            e.counterLength = value.size();
            text_ += value;
        }
    }
}

const KeyCounterIndex::Entry* KeyCounterIndex::Find(std::string_view prefix, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const Entry& e = entries_[slots_[at] - 1];
        if (e.hash == hash && EqualsIgnoreCase(Text(e.prefixOffset, e.prefixLength), prefix)) return &e;
    }
    return nullptr;
}

std::string KeyCounterIndex::MakeInstanceKey(std::string_view key) const {
    std::string result;
    MakeInstanceKey(key, result);
    return result;
}

void KeyCounterIndex::MakeInstanceKey(std::string_view key, std::string& out) const {
    const KeySplit given = SplitKey(key);
    if (!given.valid || !anySplittable_) {
        out.assign(key);
        out += '1';
        return;
    }
    std::string_view maximum = "0";
    if (const Entry* e = Find(given.prefix, HashIgnoreCase(given.prefix))) {
        maximum = Text(e->counterOffset, e->counterLength);
        const std::string_view own = CounterDigitsAtLeastZero(given.counter);
        if (DecimalLess(maximum, own)) maximum = own;
    }
    out.assign(given.prefix);
    AppendDecimalIncrement(maximum, out);
}

}  // namespace KRV
