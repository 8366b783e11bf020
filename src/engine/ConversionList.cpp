#include "engine/ConversionList.h"

#include "platform/Files.h"

#include <algorithm>
#include <functional>

namespace engine {

ConversionList::Entry::Entry(std::string name, std::string directory)
    : Entry(std::move(name), std::make_shared<const std::string>(std::move(directory))) {}

std::size_t ConversionList::hashOf(std::string_view name, std::size_t directoryHash) {
    const std::size_t h = std::hash<std::string_view>()(name);
    return h ^ (directoryHash + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

namespace {
std::uint32_t checkOf(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }
std::size_t directoryHashOf(const std::string& directory) { return std::hash<std::string>()(directory); }
}  // namespace

bool ConversionList::contains(std::string_view name, const std::string& directory) const {
    return contains(name, directory, hashOf(name, directoryHashOf(directory)));
}

bool ConversionList::contains(std::string_view name, const std::string& directory, std::size_t hash) const {
    if (index_.empty()) return false;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = index_[i];
        if (slot.position == 0) return false;
        if (slot.check != checkOf(hash)) continue;
        const Entry& e = entries_[slot.position - 1];
        if (e.name == name && e.directory() == directory) return true;
    }
}

void ConversionList::indexAt(std::size_t hash, std::uint32_t position) {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hash & mask;
    while (index_[i].position != 0) i = (i + 1) & mask;
    index_[i] = Slot{position + 1, checkOf(hash)};
}

ConversionList::AddResult ConversionList::add(std::string_view name, const std::string& directory) {
    // Files come mostly a directory at a time: the last entry's directory, and its hash, are
    // the ones asked for.
    const bool lastDirectory = !entries_.empty() && entries_.back().directory() == directory;
    const std::size_t directoryHash = lastDirectory ? lastDirectoryHash_ : directoryHashOf(directory);
    const std::size_t hash = hashOf(name, directoryHash);
    // A name listed already is a duplicate also in a full list: nothing is lost by it.
    if (contains(name, directory, hash)) return AddResult::Duplicate;
    if (full()) return AddResult::Full;
    std::shared_ptr<const std::string> shared = lastDirectory ? entries_.back().directory_ : sharedCopy(directory);
    entries_.emplace_back(std::string(name), std::move(shared));
    lastDirectoryHash_ = directoryHash;
    if (entries_.size() * 2 > index_.size()) reindex(entries_.size());  // grown to twice its size
    else indexAt(hash, static_cast<std::uint32_t>(entries_.size() - 1));
    return AddResult::Added;
}

void ConversionList::reserve(std::size_t count) {
    const std::size_t most = kMaxEntries;
    count = std::min(count, most);
    // A caller reserving a few at a time (one named file after another) must not reallocate
    // at every call: the entries grow at least twofold, the index by powers of two.
    if (count > entries_.capacity()) entries_.reserve(std::min(most, std::max(count, entries_.capacity() * 2)));
    if (count * 2 > index_.size()) reindex(count);
}

void ConversionList::reindex(std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    index_.assign(size, Slot{});
    const std::string* directory = nullptr;  // one hash a run of entries of one directory
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (&e.directory() != directory) {
            directory = &e.directory();
            lastDirectoryHash_ = directoryHashOf(*directory);
        }
        indexAt(hashOf(e.name, lastDirectoryHash_), static_cast<std::uint32_t>(i));
    }
}

std::shared_ptr<const std::string> ConversionList::sharedCopy(const std::string& directory) {
    auto it = directories_.find(directory);
    if (it == directories_.end()) {
        auto copy = std::make_shared<const std::string>(directory);
        it = directories_.emplace(std::string_view(*copy), std::move(copy)).first;
    }
    return it->second;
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
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    reindex(entries_.size());
}

void ConversionList::reorder(const std::vector<int>& order) {
    std::vector<Entry> reordered;
    reordered.reserve(entries_.size());
    for (int from : order) reordered.push_back(std::move(entries_[static_cast<std::size_t>(from)]));
    entries_ = std::move(reordered);
    reindex(entries_.size());
}

void ConversionList::clear() {
    entries_.clear();
    index_.clear();
    directories_.clear();
}

std::string StoredDirectory(const std::string& path) {
    if (!path.empty() && path.back() == platform::kSeparator) return path;
    return path + platform::kSeparator;
}

}  // namespace engine
