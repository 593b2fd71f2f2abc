// GrowArray: a growable array of fixed-size elements that grows by whole steps.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace meshfile::detail {

// Elements must be default-constructible and nothrow move-constructible. Allocation is nothrow:
// a growth that cannot be allocated (or whose capacity would not fit 32-bit signed) leaves the
// array as it was and returns false. Every element of the capacity is constructed.
template <typename T>
class GrowArray {
public:
    explicit GrowArray(int32_t growthStep) : step(growthStep > 0 ? growthStep : 1) {}
    ~GrowArray() { Free(); }
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    // Sets the number of elements in use. Growth allocates the smallest multiple of `step`
    // greater than n and moves the elements in use into it.
    bool SetCount(int32_t n) {
        if (n < 0) return false;
        if (n <= capacity) {
            count = n;
            return true;
        }
        const int64_t newCapacity = int64_t(n) + step - (n % step);
        if (newCapacity > std::numeric_limits<int32_t>::max()) return false;
        T* grown = Allocate(int32_t(newCapacity));
        if (!grown) return false;
        for (int32_t i = 0; i < count; ++i) new (grown + i) T(std::move(items[i]));
        for (int32_t i = count; i < int32_t(newCapacity); ++i) new (grown + i) T();
        Release();
        items = grown;
        capacity = int32_t(newCapacity);
        count = n;
        return true;
    }

    // Makes an empty array hold n elements built in one pass, element i by make(where, i), which
    // constructs a T at `where`; the capacity is the one growing by one element at a time would
    // reach (n rounded up to a whole step). Before any element is built, prepare(storage, bytes)
    // may use the new storage as scratch space, e.g. to read what the elements are made from;
    // make must then read such bytes before constructing over them.
    template <typename Prepare, typename Make>
    bool Fill(int32_t n, Prepare prepare, Make make) {
        if (n < 0 || count != 0 || capacity != 0) return false;
        if (n == 0) return true;
        const int64_t newCapacity = (int64_t(n) + step - 1) / step * step;
        if (newCapacity > std::numeric_limits<int32_t>::max()) return false;
        T* made = Allocate(int32_t(newCapacity));
        if (!made) return false;
        prepare(static_cast<void*>(made), sizeof(T) * size_t(newCapacity));
        for (int32_t i = 0; i < n; ++i) make(static_cast<void*>(made + i), i);
        for (int32_t i = n; i < int32_t(newCapacity); ++i) new (made + i) T();
        items = made;
        capacity = int32_t(newCapacity);
        count = n;
        return true;
    }

    // Destroys every element and releases the storage: count and capacity become 0.
    void Free() {
        Release();
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    // Like Free, for elements the caller knows own nothing, so that their destructors have no
    // effect: the storage is released without visiting every element.
    void FreeOwningNothing() {
        ::operator delete(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }
    int32_t GetStep() const { return step; }
    // Callers index rows they know to be in use.
    T& operator[](int32_t i) {
        assert(i >= 0 && i < count);
        return items[i];
    }
    const T& operator[](int32_t i) const {
        assert(i >= 0 && i < count);
        return items[i];
    }

private:
    static T* Allocate(int32_t elements) {
        return static_cast<T*>(::operator new(sizeof(T) * size_t(elements), std::nothrow));
    }
    void Release() {
        for (int32_t i = 0; i < capacity; ++i) items[i].~T();
        ::operator delete(items);
    }

    int32_t count = 0;
    int32_t step;
    int32_t capacity = 0;
    T* items = nullptr;
};

}  // namespace meshfile::detail
