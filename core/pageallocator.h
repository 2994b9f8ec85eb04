#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace zorvel {

// Memory straight from the kernel, given back whole when freed. For scratch buffers of megabytes that
// live through one operation: malloc would keep them resident in its arenas long after.
template<class T> struct PageAllocator
{
    using value_type = T;

    PageAllocator() = default;
    template<class U> PageAllocator(const PageAllocator<U> &) {}

    T *allocate(std::size_t n)
    {
        void *pages =
            ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T *>(pages);
    }
    void deallocate(T *pages, std::size_t n) { ::munmap(pages, n * sizeof(T)); }

    template<class U> bool operator==(const PageAllocator<U> &) const { return true; }
};

} // namespace zorvel
