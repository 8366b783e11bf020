#pragma once
// Directories read whole, once each, so that which names they hold and which files those are
// is answered from memory instead of one lookup a name. Nothing is listed where names ignore
// letter case: only the volume can say which name is which there.
#include "platform/DirectoryHandle.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Lookups by a view of a name, so that asking costs no copy of it. Not noexcept on purpose:
// libstdc++ then keeps each name's hash beside it, and a lookup compares those, not names.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

class DirectoryListings {
public:
    // What a listing knows of a name.
    struct Listed {
        platform::FileId id;  // inode 0: to be asked
        bool kindKnown = false;
        platform::EntryKind kind = platform::EntryKind::Other;
    };
    // A directory's names in one open table (linear probing) of small slots: a slot holds
    // where the name's entry is and the low half of its hash, which gives the slot the entry
    // belongs in and tells most other names apart unread. At tens of thousands of names a
    // lookup misses the cache at its slot, the entry and the name; with slots of eight bytes
    // the table stays small enough to be mostly in the cache, and the entries, kept in the
    // order added, lie near those looked at just before. An entry taken away stays where it
    // is, unreached: its place keeps the entries after it where they are.
    class Names {
    public:
        void reserve(std::size_t count);
        Listed* find(std::string_view name);
        // The name, not there yet and kept as long as the table, now lists entry.
        void add(std::string_view name, const Listed& entry);
        void erase(std::string_view name);
        std::size_t size() const { return used_; }

    private:
        struct Entry {
            const char* name;
            std::size_t length;
            Listed listed;
        };
        struct Slot {
            std::uint32_t position = 0;  // of the entry, plus one; 0: free
            std::uint32_t hash = 0;      // the low half of the name's
        };
        static constexpr std::size_t kChunk = 1024;  // entries a block; blocks never move
        Entry& entryAt(std::uint32_t position) { return chunks_[(position - 1) / kChunk][(position - 1) % kChunk]; }
        // The name's slot, or the free one where it would go.
        std::size_t slotOf(std::string_view name, std::uint32_t hash);
        std::vector<Slot> slots_;  // a power of two of them, at most three quarters used
        std::vector<std::unique_ptr<Entry[]>> chunks_;
        std::uint32_t entries_ = 0;  // made so far, those taken away included
        std::size_t used_ = 0;
    };
    struct Listing {
        bool usable = false;
        // The names live as long as the listings: they are only added.
        std::pmr::monotonic_buffer_resource arena;
        Names names;
        std::string_view keep(std::string_view name);
    };

    bool empty() const { return listings_.empty(); }
    // Reads the directory, the first time only; false where it cannot be listed.
    bool read(const platform::DirectoryHandle* directory);
    // The directory's listing, where it was read.
    Listing* of(const platform::DirectoryHandle* directory);
    // What the listing has at the name; nullptr where nothing. The steps on a file ask about
    // one name several times in a row: the last answer is kept until its listing changes.
    Listed* find(Listing& listing, std::string_view name);
    // The identity of the regular file listed at the name, where the listing knows it (a
    // link's is what it leads to: to be asked).
    static const platform::FileId* identityOf(const Listed* listed) {
        return listed && listed->kindKnown && listed->kind == platform::EntryKind::RegularFile && listed->id.inode != 0
                   ? &listed->id
                   : nullptr;
    }
    // The name now holds entry, or (entry nullptr) nothing.
    void put(Listing& listing, std::string_view name, const Listed* entry);

private:
    std::unordered_map<const platform::DirectoryHandle*, Listing> listings_;
    const Listing* lastListing_ = nullptr;  // nullptr: no answer kept
    std::string lastName_;
    Listed* last_ = nullptr;
};

}  // namespace engine
