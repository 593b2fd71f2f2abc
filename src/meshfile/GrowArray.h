// GrowArray: a growable array of fixed-size elements that grows by whole steps.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <utility>

// Elements must be default-constructible and move-assignable. Allocation is nothrow: a growth
// that cannot be allocated (or whose capacity would not fit 32-bit signed) leaves the array
// as it was and SetCount returns false.
template <typename T>
class GrowArray {
public:
  explicit GrowArray(int32_t growthStep) : step(growthStep > 0 ? growthStep : 1) {}
  ~GrowArray() { delete[] items; }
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
    T* grown = new (std::nothrow) T[size_t(newCapacity)];
    if (!grown) return false;
    for (int32_t i = 0; i < count; ++i) grown[i] = std::move(items[i]);
    delete[] items;
    items = grown;
    capacity = int32_t(newCapacity);
    count = n;
    return true;
  }

  // Destroys every element and releases the storage: count and capacity become 0.
  void Free() {
    delete[] items;
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  int32_t GetCount() const { return count; }
  int32_t GetCapacity() const { return capacity; }
  int32_t GetStep() const { return step; }
  T& operator[](int32_t i) { return items[i]; }
  const T& operator[](int32_t i) const { return items[i]; }

private:
  int32_t count = 0;
  int32_t step;
  int32_t capacity = 0;
  T* items = nullptr;
};
