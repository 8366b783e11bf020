#include "engine/ConversionList.h"

#include "platform/Files.h"

#include <functional>

namespace engine {

std::size_t ConversionList::EntryHash::operator()(const Entry& e) const noexcept {
    const std::size_t h = std::hash<std::string>()(e.name);
    return h ^ (std::hash<std::string>()(e.directory) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

bool ConversionList::contains(const std::string& name, const std::string& directory) const {
    return index_.count(Entry{name, directory}) != 0;
}

ConversionList::AddResult ConversionList::add(const std::string& name, const std::string& directory) {
    // A name listed already is a duplicate also in a full list: nothing is lost by it.
    Entry e{name, directory};
    if (index_.count(e) != 0) return AddResult::Duplicate;
    if (full()) return AddResult::Full;
    index_.insert(e);
    entries_.push_back(std::move(e));
    return AddResult::Added;
}

void ConversionList::removePositions(const std::vector<int>& ascendingPositions) {
    if (ascendingPositions.empty()) return;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < ascendingPositions.size() && static_cast<std::size_t>(ascendingPositions[next]) == i) {
            index_.erase(entries_[i]);
            ++next;
            continue;
        }
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
}

void ConversionList::reorder(const std::vector<int>& order) {
    std::vector<Entry> reordered;
    reordered.reserve(entries_.size());
    for (int from : order) reordered.push_back(std::move(entries_[static_cast<std::size_t>(from)]));
    entries_ = std::move(reordered);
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
