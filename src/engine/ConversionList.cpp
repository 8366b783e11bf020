#include "engine/ConversionList.h"

#include "platform/Files.h"

#include <functional>

namespace engine {

std::size_t ConversionList::hashOf(const std::string& name, const std::string& directory) {
    const std::size_t h = std::hash<std::string>()(name);
    return h ^ (std::hash<std::string>()(directory) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

bool ConversionList::contains(const std::string& name, const std::string& directory) const {
    const auto [first, last] = index_.equal_range(hashOf(name, directory));
    for (auto it = first; it != last; ++it) {
        const Entry& e = entries_[it->second];
        if (e.name == name && e.directory == directory) return true;
    }
    return false;
}

ConversionList::AddResult ConversionList::add(const std::string& name, const std::string& directory) {
    // A name listed already is a duplicate also in a full list: nothing is lost by it.
    if (contains(name, directory)) return AddResult::Duplicate;
    if (full()) return AddResult::Full;
    index_.emplace(hashOf(name, directory), static_cast<std::uint32_t>(entries_.size()));
    entries_.push_back(Entry{name, directory});
    return AddResult::Added;
}

void ConversionList::reindex() {
    index_.clear();
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(hashOf(entries_[i].name, entries_[i].directory), static_cast<std::uint32_t>(i));
}

void ConversionList::removePositions(const std::vector<int>& ascendingPositions) {
    if (ascendingPositions.empty()) return;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < ascendingPositions.size() && static_cast<std::size_t>(ascendingPositions[next]) == i) {
            ++next;
            continue;
        }
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
    reindex();
}

void ConversionList::reorder(const std::vector<int>& order) {
    std::vector<Entry> reordered;
    reordered.reserve(entries_.size());
    for (int from : order) reordered.push_back(std::move(entries_[static_cast<std::size_t>(from)]));
    entries_ = std::move(reordered);
    reindex();
}

void ConversionList::clear() {
    entries_.clear();
    index_.clear();
}

std::string StoredDirectory(const std::string& path) {
    if (!path.empty() && path.back() == platform::kSeparator) return path;
    return path + platform::kSeparator;
}

}  // namespace engine
