#pragma once
// File identities in one open table (linear probing): the run's own files, asked about for
// every taken target. A node-based set of tens of thousands of them missed the cache at the
// bucket, the node before and the node; here a lookup reads a slot or two.
#include "platform/Files.h"

#include <cstddef>
#include <vector>

namespace engine {

class FileIdSet {
public:
    void reserve(std::size_t count);
    void insert(const platform::FileId& id);
    bool contains(const platform::FileId& id) const;

private:
    // The identity's slot, or the free one where it would go.
    std::size_t slotOf(const platform::FileId& id) const;
    std::vector<platform::FileId> slots_;  // a power of two of them, at most half used
    std::size_t used_ = 0;
    int shift_ = 64;  // 64 less the bits of a slot's number
    // The identity {} marks a free slot; should a file have it, it is kept here.
    bool holdsNone_ = false;
};

}  // namespace engine
