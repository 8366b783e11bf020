#include "engine/FileIdSet.h"

#include <cstdint>

namespace engine {

std::size_t FileIdSet::slotOf(const platform::FileId& id) const {
    // The upper bits of the product: files made one after another have neighbouring inodes,
    // which the low bits of a plain hash would put into one long run of slots.
    const std::uint64_t hash = static_cast<std::uint64_t>(platform::FileIdHash()(id)) * 0x9e3779b97f4a7c15ull;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash >> shift_);; i = (i + 1) & mask)
        if (slots_[i] == id || slots_[i] == platform::FileId{}) return i;
}

void FileIdSet::reserve(std::size_t count) {
    std::size_t size = 16;
    int shift = 60;
    while (size / 2 < count) {
        size *= 2;
        --shift;
    }
    if (size <= slots_.size()) return;
    std::vector<platform::FileId> old(size);
    old.swap(slots_);
    shift_ = shift;
    for (const platform::FileId& id : old)
        if (id != platform::FileId{}) slots_[slotOf(id)] = id;
}

void FileIdSet::insert(const platform::FileId& id) {
    if (id == platform::FileId{}) {
        holdsNone_ = true;
        return;
    }
    if (used_ + 1 > slots_.size() / 2) reserve(used_ + 1);
    platform::FileId& slot = slots_[slotOf(id)];
    if (slot == id) return;
    slot = id;
    ++used_;
}

bool FileIdSet::contains(const platform::FileId& id) const {
    if (id == platform::FileId{}) return holdsNone_;
    return !slots_.empty() && slots_[slotOf(id)] == id;
}

}  // namespace engine
