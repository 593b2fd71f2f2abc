// SweepIndex: the tag values of one sweep, and the hash buckets of min-heaps over them.
#include "registry/SweepIndex.h"

#include <algorithm>
#include <functional>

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
    spans_[index] = Span{text_.size(), value->size()};
    text_.append(value->data(), value->size());
}

void TagIndex::Reset(const TagValues& values) {
    values_ = &values;
    for (std::size_t k = 0; k < heapsUsed_; ++k) heaps_[k].clear();
    heapsUsed_ = 0;
    keyOfNode_.assign(values.size(), NoKey);
    std::size_t tagged = 0;
    for (std::size_t i = 0; i < values.size(); ++i) tagged += values.Has(i) ? 1 : 0;
    keys_.Clear(tagged);
    carriers_.clear();
    carriers_.reserve(tagged);
    // Ascending indices pushed in order already form valid min-heaps.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values.Has(i)) continue;
        const std::uint32_t key = KeyOf(i);
        keyOfNode_[i] = key;
        Add(key, i);
    }
}

// The number of node's value, numbered now if it is new.
std::uint32_t TagIndex::KeyOf(std::size_t node) {
    const std::uint32_t key = keys_.Add(values_->Get(node));
    if (key == carriers_.size()) carriers_.emplace_back();
    return key;
}

void TagIndex::Add(std::uint32_t key, std::size_t node) {
    Carriers& c = carriers_[key];
    if (c.heap == NoKey) {
        if (c.single == NoNode || c.single == node || !Live(key, c.single)) {
            c.single = node;
            return;
        }
        if (heapsUsed_ == heaps_.size()) heaps_.emplace_back();
        c.heap = static_cast<std::uint32_t>(heapsUsed_++);
        heaps_[c.heap].assign({std::min(c.single, node), std::max(c.single, node)});
        return;
    }
    auto& heap = heaps_[c.heap];
    heap.push_back(node);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

std::optional<std::size_t> TagIndex::LowestOther(std::string_view key, std::size_t ownIndex) {
    const std::uint32_t number = keys_.Find(key);
    if (number == NoKey) return std::nullopt;
    return LowestCarrierOtherThan(number, ownIndex);
}

std::optional<std::size_t> TagIndex::LowestOtherWithOwnKey(std::size_t ownIndex) {
    if (ownIndex >= keyOfNode_.size() || keyOfNode_[ownIndex] == NoKey) return std::nullopt;
    return LowestCarrierOtherThan(keyOfNode_[ownIndex], ownIndex);
}

std::optional<std::size_t> TagIndex::LowestCarrierOtherThan(std::uint32_t key, std::size_t ownIndex) {
    Carriers& c = carriers_[key];
    if (c.heap == NoKey) {
        if (c.single != NoNode && c.single != ownIndex && Live(key, c.single)) return c.single;
        return std::nullopt;
    }
    auto& heap = heaps_[c.heap];
    // Entries of nodes that have been re-keyed since they were pushed are dropped as met.
    while (!heap.empty() && !Live(key, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
    }
    if (heap.empty()) return std::nullopt;
    if (heap.front() != ownIndex) return heap.front();
    // The own node is the lowest: look past it (and any copy of it), then put it back.
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
    while (!heap.empty() && (heap.front() == ownIndex || !Live(key, heap.front()))) {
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
    if (index >= keyOfNode_.size()) return;
    if (!values_->Has(index)) {
        keyOfNode_[index] = NoKey;
        return;
    }
    const std::uint32_t key = KeyOf(index);
    if (keyOfNode_[index] == key) return;
    keyOfNode_[index] = key;
    Add(key, index);
}

}  // namespace KRV
