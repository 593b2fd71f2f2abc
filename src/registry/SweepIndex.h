// One sweep's picture of the collected nodes' tags, indexed so that "the lowest other node whose
// tag equals this key ignoring case" is answered without walking the node list again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KRV {

// Hashing and equality of texts ignoring the case of ASCII letters, without folded copies.
struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class TagIndex {
public:
    // values[i]: node i's tag value, or none when the node lacks the tag.
    void Reset(const std::vector<std::optional<std::string>>& values);
    // The lowest index other than ownIndex whose value equals key ignoring case.
    std::optional<std::size_t> LowestOther(std::string_view key, std::size_t ownIndex);
    // The same for a key equal to the own node's current value: no lookup by text.
    std::optional<std::size_t> LowestOtherWithOwnKey(std::size_t ownIndex);
    // Node `index` now carries `value` (or no tag).
    void Update(std::size_t index, const std::optional<std::string>& value);

private:
    static constexpr std::uint32_t NoBucket = 0xFFFFFFFFu;
    std::uint32_t BucketFor(std::string_view key, bool create);
    void Push(std::uint32_t bucket, std::size_t index);
    std::optional<std::size_t> LowestInBucketOtherThan(std::uint32_t bucket, std::size_t ownIndex);

    std::deque<std::string> keyTexts_;  // stable storage of the bucket keys
    std::unordered_map<std::string_view, std::uint32_t, FoldedHash, FoldedEqual> bucketOfKey_;
    std::vector<std::vector<std::size_t>> buckets_;  // min-heaps of node indices
    std::vector<std::uint32_t> bucketOfNode_;        // a heap entry not matching this is stale
};

}  // namespace KRV
