#pragma once
// The files to convert: ordered, unique (name, directory) pairs, at most 32767 of them.
// Directories are in stored form (ending with the separator). Names compare exactly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class ConversionList {
public:
    static constexpr int kMaxEntries = 32767;

    // The entries of one directory share one copy of it: a list of 32,767 files from a few
    // directories holds a few, not one heap block each.
    class Entry {
    public:
        Entry(std::string name, std::string directory);
        Entry(std::string name, std::shared_ptr<const std::string> directory)
            : name(std::move(name)), directory_(std::move(directory)) {}
        std::string name;
        const std::string& directory() const { return *directory_; }
        bool operator==(const Entry& other) const { return name == other.name && directory() == other.directory(); }

    private:
        friend class ConversionList;
        std::shared_ptr<const std::string> directory_;
    };

    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    bool full() const { return size() >= kMaxEntries; }
    const Entry& at(int i) const { return entries_[static_cast<std::size_t>(i)]; }
    const std::vector<Entry>& entries() const { return entries_; }

    bool contains(std::string_view name, const std::string& directory) const;
    enum class AddResult { Added, Duplicate, Full };
    AddResult add(std::string_view name, const std::string& directory);
    // Room for this many entries in all (no more than the list holds), so that a caller
    // adding a listing it has counted does not regrow the entries and the index on the way.
    void reserve(std::size_t count);
    // Removes the given positions (ascending, each once) in one pass; order of the rest kept.
    void removePositions(const std::vector<int>& ascendingPositions);
    // Puts the entries in a new order: position i gets the entry that was at order[i]. order
    // holds every position once; the pairs stay what they are.
    void reorder(const std::vector<int>& order);
    void clear();

private:
    static std::size_t hashOf(std::string_view name, std::size_t directoryHash);
    bool contains(std::string_view name, const std::string& directory, std::size_t hash) const;
    // Positions by the hash of their pair, in one array probed in turn from the hash's slot
    // (no node of its own for each entry, which a list of 32,767 files paid for in allocations
    // and cache misses); at most half full. The index holds no copy of any name.
    struct Slot {
        std::uint32_t position = 0;  // in entries_, plus one; 0 for an empty slot
        std::uint32_t check = 0;     // the hash's upper half, which tells most others apart unread
    };
    // Sizes the index for count entries (at most half full) and files every entry in it again.
    void reindex(std::size_t count);
    void indexAt(std::size_t hash, std::uint32_t position);
    // The list's copy of a directory, made with its first entry.
    std::shared_ptr<const std::string> sharedCopy(const std::string& directory);
    std::vector<Entry> entries_;
    std::size_t lastDirectoryHash_ = 0;  // of the last entry's directory
    // Keyed by the shared copies themselves; kept until the list is cleared.
    std::unordered_map<std::string_view, std::shared_ptr<const std::string>> directories_;
    std::vector<Slot> index_;  // its size a power of two, or none
};

// The stored form of a directory path: separator appended unless it already ends with one.
std::string StoredDirectory(const std::string& path);

}  // namespace engine
