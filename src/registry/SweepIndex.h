// One sweep's record of the collected nodes' tags, indexed so that "the lowest other node whose
// tag equals this key ignoring case" is answered without walking the node list again.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/CaseInsensitiveIndex.h"

namespace KRV {

// One tag's value for each collected node, all values kept in one text so that reading a whole
// scene costs no allocation per node.
class TagValues {
public:
    // `count` nodes, none carrying the tag; `textHint` bytes of values expected.
    void Reset(std::size_t count, std::size_t textHint = 0);
    // Node `index` now carries `value`, or no tag.
    void Set(std::size_t index, std::optional<std::string_view> value);

    std::size_t size() const { return spans_.size(); }
    bool Has(std::size_t index) const {
        assert(index < spans_.size());
        return spans_[index].length != Absent;
    }
    // Valid until the next Set or Reset.
    std::string_view Get(std::size_t index) const {
        assert(index < spans_.size() && spans_[index].length != Absent);
        return {text_.data() + spans_[index].offset, spans_[index].length};
    }

private:
    static constexpr std::size_t Absent = ~std::size_t(0);
    struct Span {
        std::size_t offset = 0;
        std::size_t length = Absent;
    };
    std::string text_;
    std::vector<Span> spans_;
};

class TagIndex {
public:
    // Indexes the values as they stand; later changes reach the index through Update. The
    // storage of the last indexing is reused.
    void Reset(const TagValues& values);
    // The lowest index other than ownIndex whose value equals key ignoring case.
    std::optional<std::size_t> LowestOther(std::string_view key, std::size_t ownIndex);
    // The same for a key equal to the own node's current value: no lookup by text.
    std::optional<std::size_t> LowestOtherWithOwnKey(std::size_t ownIndex);
    // Node `index` now carries what the values hold for it (or no tag).
    void Update(std::size_t index);

private:
    static constexpr std::uint32_t NoKey = CaseInsensitiveIndex::None;
    static constexpr std::size_t NoNode = ~std::size_t(0);

    // The nodes whose value is one key (by the key's number). One node is kept in `single`; more
    // in a min-heap in heaps_. A node listed under a key that is no longer its own (keyOfNode_)
    // is stale and dropped when met.
    struct Carriers {
        std::size_t single = NoNode;
        std::uint32_t heap = NoKey;
    };

    std::uint32_t KeyOf(std::size_t node);
    void Add(std::uint32_t key, std::size_t node);
    bool Live(std::uint32_t key, std::size_t node) const { return keyOfNode_[node] == key; }
    std::optional<std::size_t> LowestCarrierOtherThan(std::uint32_t key, std::size_t ownIndex);

    const TagValues* values_ = nullptr;
    CaseInsensitiveIndex keys_;
    std::vector<Carriers> carriers_;               // by key number
    std::vector<std::vector<std::size_t>> heaps_;  // the first heapsUsed_ are in use; the rest kept for reuse
    std::size_t heapsUsed_ = 0;
    std::vector<std::uint32_t> keyOfNode_;
};

}  // namespace KRV
