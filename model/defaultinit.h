// A vector whose resize leaves new elements of a plain type unwritten, for
// large arrays that threads fill side by side: zeroing them first would fault
// in every page on one thread, then the threads would write them again.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qm {

template <typename T> class DefaultInitAllocator : public std::allocator<T> {
public:
    template <typename U> struct rebind { using other = DefaultInitAllocator<U>; };

    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(
        const DefaultInitAllocator<U>& other) noexcept // NOLINT: converts as allocators do
        : std::allocator<T>(other) {}

    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this),
                                                            p, std::forward<Args>(args)...);
    }
};

// Filled by its user after resize, element by element.
template <typename T> using UnfilledVector = std::vector<T, DefaultInitAllocator<T>>;

} // namespace qm
