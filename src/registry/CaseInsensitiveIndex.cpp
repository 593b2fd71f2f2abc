// CaseInsensitiveIndex: the hash table of texts compared ignoring ASCII case.
#include "registry/CaseInsensitiveIndex.h"

#include "registry/KeyText.h"

namespace KRV {

void CaseInsensitiveIndex::Clear(std::size_t expected) {
    text_.clear();
    entries_.clear();
    entries_.reserve(expected);
    // At most half the slots in use, so that a probe stays short.
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, 0);
}

// The entry of the text, or None with `at` at the empty slot where it would go.
std::uint32_t CaseInsensitiveIndex::Probe(std::string_view text, std::uint64_t hash, std::size_t& at) const {
    const std::size_t mask = slots_.size() - 1;
    for (at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const Entry& e = entries_[slots_[at] - 1];
        if (e.hash == hash && EqualsIgnoreCase({text_.data() + e.offset, e.length}, text)) return slots_[at] - 1;
    }
    return None;
}

std::uint32_t CaseInsensitiveIndex::Find(std::string_view text) const {
    if (slots_.empty()) return None;
    std::size_t at = 0;
    return Probe(text, HashIgnoreCase(text), at);
}

std::uint32_t CaseInsensitiveIndex::Add(std::string_view text) {
    if (slots_.empty()) Clear();
    const std::uint64_t hash = HashIgnoreCase(text);
    std::size_t at = 0;
    if (const std::uint32_t found = Probe(text, hash, at); found != None) return found;
    if (2 * (entries_.size() + 1) > slots_.size()) {
        Grow();
        Probe(text, hash, at);
    }
    const auto number = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{hash, text_.size(), text.size()});
    text_.append(text.data(), text.size());
    slots_[at] = number + 1;
    return number;
}

void CaseInsensitiveIndex::Grow() {
    slots_.assign(slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t n = 0; n < entries_.size(); ++n) {
        std::size_t at = entries_[n].hash & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = n + 1;
    }
}

}  // namespace KRV
