#include "engine/DirectoryListings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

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
    for (const auto& [name, listed] : read) listing.names.try_emplace(name, listed);
    return true;
}

std::string_view DirectoryListings::Listing::keep(std::string_view name) {
    char* kept = static_cast<char*>(arena.allocate(name.size(), 1));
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
    const auto it = listing.names.find(name);
    lastListing_ = &listing;
    lastName_.assign(name);
    last_ = it == listing.names.end() ? nullptr : &it->second;
    return last_;
}

void DirectoryListings::put(Listing& listing, std::string_view name, const Listed* entry) {
    if (!entry) {
        const auto it = listing.names.find(name);
        if (it == listing.names.end()) return;
        if (last_ == &it->second) lastListing_ = nullptr;
        listing.names.erase(it);
        return;
    }
    if (Listed* there = find(listing, name)) {
        *there = *entry;
        return;
    }
    listing.names.emplace(listing.keep(name), *entry);
    lastListing_ = nullptr;
}

}  // namespace engine
