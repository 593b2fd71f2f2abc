// Instance keys (a source file path followed by a decimal counter), the key lists and the
// operations on them that need no host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/KeyList.h"
#include "registry/CaseInsensitiveIndex.h"

namespace KRV {

// The key to give a new instance of `key` (a file path or an existing key) so that its counter
// is above every counter listed for the same file (prefixes compared ignoring case). Any length.
std::string MakeInstanceKey(std::string_view key, const KeyList& list);

// Index of the first listed key equal to `text` ignoring case, or -1.
std::int64_t FindKeyIndex(std::string_view text, const KeyList& list);

// MakeInstanceKey over one unchanging list in constant time per key: what the sweep uses, since
// it may re-key many nodes against a long list in one pass. Gives exactly MakeInstanceKey's result.
class KeyCounterIndex {
public:
    KeyCounterIndex() = default;
    explicit KeyCounterIndex(const KeyList& list) { Rebuild(list); }
    // Indexes `list` afresh, reusing the storage of the last list.
    void Rebuild(const KeyList& list);
    std::string MakeInstanceKey(std::string_view key) const;
    // The same into `out`, whose storage is reused; `key` must not view `out`.
    void MakeInstanceKey(std::string_view key, std::string& out) const;

private:
    struct Span {
        std::size_t offset = 0, length = 0;
    };
    std::string_view CounterOf(std::uint32_t file) const {
        return {counters_.data() + counterOf_[file].offset, counterOf_[file].length};
    }

    bool anySplittable_ = false;
    CaseInsensitiveIndex prefixes_;  // a number for each file (key prefix)
    std::string counters_;           // the counters' digits, one after another
    std::vector<Span> counterOf_;    // by file number: the largest counter listed for it
};

}  // namespace KRV
