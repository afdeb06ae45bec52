#pragma once
// Counts heap allocations made by the calling thread while a guard is alive.
// Only binaries built from *_alloc_test.cpp files link the replacement
// operator new/delete; elsewhere the guard is unavailable (link error).
#include <cstddef>

namespace testsupport {

class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations (operator new of any form, and malloc-family calls made
    // through it) seen on this thread since construction or the last reset.
    long count() const;
    std::size_t bytes() const;
    void reset();
};

}  // namespace testsupport
