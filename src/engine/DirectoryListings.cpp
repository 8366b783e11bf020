#include "engine/DirectoryListings.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace engine {

namespace {

std::uint32_t hashOf(std::string_view name) { return static_cast<std::uint32_t>(std::hash<std::string_view>()(name)); }

}  // namespace

void DirectoryListings::Names::reserve(std::size_t count) {
    std::size_t size = 16;
    while (size / 4 * 3 < count) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old(size);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.position == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].position != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

std::size_t DirectoryListings::Names::slotOf(std::string_view name, std::uint32_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.position == 0) return i;
        if (s.hash != hash) continue;
        const Entry& e = entryAt(s.position);
        if (std::string_view(e.name, e.length) == name) return i;
    }
}

DirectoryListings::Listed* DirectoryListings::Names::find(std::string_view name) {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[slotOf(name, hashOf(name))];
    return s.position != 0 ? &entryAt(s.position).listed : nullptr;
}

void DirectoryListings::Names::add(std::string_view name, const Listed& entry) {
    if (used_ + 1 > slots_.size() / 4 * 3) reserve(used_ + 1);
    const std::uint32_t hash = hashOf(name);
    Slot& s = slots_[slotOf(name, hash)];
    if (s.position != 0) return;
    if (entries_ % kChunk == 0) chunks_.push_back(std::make_unique<Entry[]>(kChunk));
    ++entries_;
    entryAt(entries_) = {name.data(), name.size(), entry};
    s = {entries_, hash};
    ++used_;
}

void DirectoryListings::Names::erase(std::string_view name) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = slotOf(name, hashOf(name));
    if (slots_[hole].position == 0) return;
    // Later slots of the run move back into the hole where it lies between their own slot and
    // where they are, so that no lookup stops at a free slot short of its name.
    for (std::size_t i = (hole + 1) & mask; slots_[i].position != 0; i = (i + 1) & mask) {
        const std::size_t home = slots_[i].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{};
    --used_;
}

bool DirectoryListings::read(const platform::DirectoryHandle* directory) {
    if (!directory) return false;
    auto [it, added] = listings_.try_emplace(directory);
    Listing& listing = it->second;
    if (!added || directory->ignoresCase()) return listing.usable;
    bool identities = false;
    // Read whole first, so that the table is made large enough at once.
    std::vector<std::pair<std::string_view, Listed>> read;
    const platform::Error e = directory->list(
        [&](const platform::ListedEntry& entry) {
            read.emplace_back(listing.keep(entry.name), Listed{entry.id, entry.kindKnown, entry.kind});
        },
        identities);
    listing.usable = !e;
    if (e) return false;
    listing.names.reserve(read.size() + 64);  // room for the names a run adds
    for (const auto& [name, listed] : read) listing.names.add(name, listed);
    return true;
}

std::string_view DirectoryListings::Listing::keep(std::string_view name) {
    char* kept = static_cast<char*>(arena.allocate(std::max<std::size_t>(name.size(), 1), 1));
    std::copy(name.begin(), name.end(), kept);
    return {kept, name.size()};
}

DirectoryListings::Listing* DirectoryListings::of(const platform::DirectoryHandle* directory) {
    if (listings_.empty() || !directory) return nullptr;
    const auto it = listings_.find(directory);
    return it != listings_.end() && it->second.usable ? &it->second : nullptr;
}

DirectoryListings::Listed* DirectoryListings::find(Listing& listing, std::string_view name) {
    if (lastListing_ == &listing && lastName_ == name) return last_;
    lastListing_ = &listing;
    lastName_.assign(name);
    last_ = listing.names.find(name);
    return last_;
}

void DirectoryListings::put(Listing& listing, std::string_view name, const Listed* entry) {
    if (entry) {
        if (Listed* there = find(listing, name)) {
            *there = *entry;
            return;
        }
        listing.names.add(listing.keep(name), *entry);
    } else {
        listing.names.erase(name);
    }
    // Adding may grow the table and taking away moves slots back: the answer kept may be gone.
    if (lastListing_ == &listing) lastListing_ = nullptr;
}

}  // namespace engine
