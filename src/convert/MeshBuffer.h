// A vector for the converter's big arrays of numbers, sized without being filled.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace convert {

// std::allocator, but a resize leaves new elements of trivial types uninitialised instead of
// zero-filling them: the converter fills its big arrays in slices on several threads, each
// touching its part first, and zero-filling them on one thread first would take longer.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using MeshBuffer = std::vector<T, UninitialisedAllocator<T>>;

}  // namespace convert
