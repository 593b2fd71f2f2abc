// SweepIndex: the tag values of one sweep, and the hash buckets of min-heaps over them.
#include "registry/SweepIndex.h"

#include <algorithm>
#include <functional>

#include "registry/KeyText.h"

namespace KRV {

void TagValues::Reset(std::size_t count, std::size_t textHint) {
    text_.clear();
    text_.reserve(textHint);
    spans_.assign(count, Span{});
}

void TagValues::Set(std::size_t index, std::optional<std::string_view> value) {
    if (!value) {
        spans_[index] = Span{};
        return;
    }
    // Earlier spans stay where they are: an index may still name its key by one of them.
    spans_[index] = Span{text_.size(), value->size()};
    text_.append(value->data(), value->size());
}

void TagIndex::Reset(const TagValues& values) {
    values_ = &values;
    buckets_.clear();
    for (std::size_t k = 0; k < heapsUsed_; ++k) heaps_[k].clear();
    heapsUsed_ = 0;
    bucketOfNode_.assign(values.size(), NoBucket);
    std::size_t tagged = 0;
    for (std::size_t i = 0; i < values.size(); ++i) tagged += values.Has(i) ? 1 : 0;
    std::size_t capacity = 16;
    while (capacity < 2 * tagged) capacity *= 2;
    slots_.assign(capacity, 0);
    buckets_.reserve(tagged);
    // Ascending indices pushed in order already form valid min-heaps.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values.Has(i)) continue;
        const std::string_view key = values.Get(i);
        const std::uint64_t hash = HashIgnoreCase(key);
        std::uint32_t bucket = BucketFor(key, hash);
        if (bucket == NoBucket) bucket = AddBucket(i, hash);
        bucketOfNode_[i] = bucket;
        Add(bucket, i);
    }
}

std::uint32_t TagIndex::BucketFor(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) return NoBucket;
        const Bucket& bucket = buckets_[slot - 1];
        if (bucket.hash == hash && EqualsIgnoreCase(values_->At(bucket.keyOffset, bucket.keyLength), key))
            return slot - 1;
    }
}

std::uint32_t TagIndex::AddBucket(std::size_t node, std::uint64_t hash) {
    if (2 * (buckets_.size() + 1) > slots_.size()) Grow();
    const auto bucket = static_cast<std::uint32_t>(buckets_.size());
    buckets_.push_back(Bucket{hash, values_->OffsetOf(node), values_->Get(node).size()});
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = bucket + 1;
    return bucket;
}

void TagIndex::Grow() {
    slots_.assign(slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t b = 0; b < buckets_.size(); ++b) {
        std::size_t at = buckets_[b].hash & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = b + 1;
    }
}

void TagIndex::Add(std::uint32_t bucket, std::size_t node) {
    Bucket& b = buckets_[bucket];
    if (b.heap == NoBucket) {
        if (b.single == NoNode || b.single == node || !Live(bucket, b.single)) {
            b.single = node;
            return;
        }
        if (heapsUsed_ == heaps_.size()) heaps_.emplace_back();
        b.heap = static_cast<std::uint32_t>(heapsUsed_++);
        heaps_[b.heap].assign({std::min(b.single, node), std::max(b.single, node)});
        return;
    }
    auto& heap = heaps_[b.heap];
    heap.push_back(node);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

std::optional<std::size_t> TagIndex::LowestOther(std::string_view key, std::size_t ownIndex) {
    const std::uint32_t bucket = BucketFor(key, HashIgnoreCase(key));
    if (bucket == NoBucket) return std::nullopt;
    return LowestInBucketOtherThan(bucket, ownIndex);
}

std::optional<std::size_t> TagIndex::LowestOtherWithOwnKey(std::size_t ownIndex) {
    if (ownIndex >= bucketOfNode_.size() || bucketOfNode_[ownIndex] == NoBucket) return std::nullopt;
    return LowestInBucketOtherThan(bucketOfNode_[ownIndex], ownIndex);
}

std::optional<std::size_t> TagIndex::LowestInBucketOtherThan(std::uint32_t bucket, std::size_t ownIndex) {
    Bucket& b = buckets_[bucket];
    if (b.heap == NoBucket) {
        if (b.single != NoNode && b.single != ownIndex && Live(bucket, b.single)) return b.single;
        return std::nullopt;
    }
    auto& heap = heaps_[b.heap];
    // Entries of nodes that have been re-keyed since they were pushed are dropped as met.
    while (!heap.empty() && !Live(bucket, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
    }
    if (heap.empty()) return std::nullopt;
    if (heap.front() != ownIndex) return heap.front();
    // The own node is the lowest: look past it (and any copy of it), then put it back.
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
    while (!heap.empty() && (heap.front() == ownIndex || !Live(bucket, heap.front()))) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
    }
    std::optional<std::size_t> found;
    if (!heap.empty()) found = heap.front();
    heap.push_back(ownIndex);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
    return found;
}

void TagIndex::Update(std::size_t index) {
    if (index >= bucketOfNode_.size()) return;
    if (!values_->Has(index)) {
        bucketOfNode_[index] = NoBucket;
        return;
    }
    const std::string_view key = values_->Get(index);
    const std::uint64_t hash = HashIgnoreCase(key);
    std::uint32_t bucket = BucketFor(key, hash);
    if (bucket == NoBucket) bucket = AddBucket(index, hash);
    if (bucketOfNode_[index] == bucket) return;
    bucketOfNode_[index] = bucket;
    Add(bucket, index);
}

}  // namespace KRV
