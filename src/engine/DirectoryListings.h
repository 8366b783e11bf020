#pragma once
// Directories read whole, once each, so that which names they hold and which files those are
// is answered from memory instead of one lookup a name. Nothing is listed where names ignore
// letter case: only the volume can say which name is which there.
#include "platform/DirectoryHandle.h"

#include <cstdint>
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
    // A directory's names in one open table (linear probing): a slot holds the name's hash,
    // where the name is kept and what is listed at it. A lookup in a directory of tens of
    // thousands of names touches a slot or two and the name, where a node-based table went
    // from its bucket to the node before, the node and the name, each a cache miss.
    class Names {
    public:
        void reserve(std::size_t count);
        Listed* find(std::string_view name);
        // The name, not there yet and kept as long as the table, now lists entry.
        void add(std::string_view name, const Listed& entry);
        void erase(std::string_view name);
        std::size_t size() const { return used_; }

    private:
        struct Slot {
            std::size_t hash = 0;
            const char* name = nullptr;  // nullptr: free
            std::size_t length = 0;
            Listed listed;
        };
        std::size_t slotOf(std::string_view name, std::size_t hash) const;  // its slot, or a free one
        std::vector<Slot> slots_;  // a power of two of them, at most three quarters used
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
