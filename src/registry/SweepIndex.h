// One sweep's picture of the collected nodes' tags, indexed so that "the lowest other node whose
// tag equals this key ignoring case" is answered without walking the node list again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KRV {

class TagIndex {
public:
    // values[i]: node i's tag value, or none when the node lacks the tag.
    void Reset(const std::vector<std::optional<std::string>>& values);
    // The lowest index other than ownIndex whose value equals key ignoring case.
    std::optional<std::size_t> LowestOther(const std::string& key, std::size_t ownIndex);
    // Node `index` now carries `value` (or no tag).
    void Update(std::size_t index, const std::optional<std::string>& value);

private:
    static constexpr std::uint32_t NoBucket = 0xFFFFFFFFu;
    std::uint32_t BucketFor(const std::string& key, bool create);
    void Push(std::uint32_t bucket, std::size_t index);
    void DropStale(std::uint32_t bucket);

    std::unordered_map<std::string, std::uint32_t> bucketOfKey_;  // folded key -> bucket
    std::vector<std::vector<std::size_t>> buckets_;               // min-heaps of node indices
    std::vector<std::uint32_t> bucketOfNode_;                      // a stale heap entry differs
};

}  // namespace KRV
