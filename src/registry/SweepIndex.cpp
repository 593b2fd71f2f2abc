#include "registry/SweepIndex.h"

#include <algorithm>
#include <functional>

#include "registry/KeyText.h"

namespace KRV {

std::size_t FoldedHash::operator()(std::string_view text) const {
    std::size_t hash = 14695981039346656037ull;  // FNV-1a over the folded bytes
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(FoldAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreCase(a, b); }

void TagIndex::Reset(const std::vector<std::optional<std::string>>& values) {
    bucketOfKey_.clear();
    keyTexts_.clear();
    buckets_.clear();
    bucketOfNode_.assign(values.size(), NoBucket);
    bucketOfKey_.reserve(values.size());
    // Ascending indices pushed in order already form valid min-heaps.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) continue;
        const std::uint32_t bucket = BucketFor(*values[i], true);
        bucketOfNode_[i] = bucket;
        buckets_[bucket].push_back(i);
    }
}

std::uint32_t TagIndex::BucketFor(std::string_view key, bool create) {
    const auto it = bucketOfKey_.find(key);
    if (it != bucketOfKey_.end()) return it->second;
    if (!create) return NoBucket;
    const auto bucket = static_cast<std::uint32_t>(buckets_.size());
    bucketOfKey_.emplace(keyTexts_.emplace_back(key), bucket);
    buckets_.emplace_back();
    return bucket;
}

void TagIndex::Push(std::uint32_t bucket, std::size_t index) {
    auto& heap = buckets_[bucket];
    heap.push_back(index);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

std::optional<std::size_t> TagIndex::LowestOther(std::string_view key, std::size_t ownIndex) {
    const std::uint32_t bucket = BucketFor(key, false);
    if (bucket == NoBucket) return std::nullopt;
    return LowestInBucketOtherThan(bucket, ownIndex);
}

std::optional<std::size_t> TagIndex::LowestOtherWithOwnKey(std::size_t ownIndex) {
    if (ownIndex >= bucketOfNode_.size() || bucketOfNode_[ownIndex] == NoBucket) return std::nullopt;
    return LowestInBucketOtherThan(bucketOfNode_[ownIndex], ownIndex);
}

std::optional<std::size_t> TagIndex::LowestInBucketOtherThan(std::uint32_t bucket, std::size_t ownIndex) {
    auto& heap = buckets_[bucket];
    // Entries of nodes that have been re-keyed since they were pushed are dropped as met.
    while (!heap.empty() && bucketOfNode_[heap.front()] != bucket) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
    }
    if (heap.empty()) return std::nullopt;
    if (heap.front() != ownIndex) return heap.front();
    // The own node is the lowest: look past it (and any copy of it), then put it back.
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
    while (!heap.empty() && (heap.front() == ownIndex || bucketOfNode_[heap.front()] != bucket)) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
    }
    std::optional<std::size_t> found;
    if (!heap.empty()) found = heap.front();
    Push(bucket, ownIndex);
    return found;
}

void TagIndex::Update(std::size_t index, const std::optional<std::string>& value) {
    if (index >= bucketOfNode_.size()) return;
    if (!value) {
        bucketOfNode_[index] = NoBucket;
        return;
    }
    const std::uint32_t bucket = BucketFor(*value, true);
    if (bucketOfNode_[index] == bucket) return;
    bucketOfNode_[index] = bucket;
    Push(bucket, index);
}

}  // namespace KRV
