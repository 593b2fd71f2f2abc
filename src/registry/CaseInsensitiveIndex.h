// Distinct texts compared ignoring the case of ASCII letters, numbered 0, 1, 2... in the order
// they were first added: the one hash table behind the indexed lookups of keys and key prefixes
// (the sweep's tag values and key counters, the selection's list entries). Callers keep what
// they know of each text in arrays by that number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KRV {

class CaseInsensitiveIndex {
public:
    static constexpr std::uint32_t None = 0xFFFFFFFFu;

    // Empties the index, keeping its storage; room for `expected` texts before it regrows.
    void Clear(std::size_t expected = 0);
    // The number of the text, or None.
    std::uint32_t Find(std::string_view text) const;
    // The number of the text, which is copied in and numbered next when it is new.
    std::uint32_t Add(std::string_view text);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t hash;
        std::size_t offset, length;  // the text as first added, in text_
    };
    std::uint32_t Probe(std::string_view text, std::uint64_t hash, std::size_t& at) const;
    void Grow();

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 when empty
};

}  // namespace KRV
