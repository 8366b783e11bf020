#pragma once
// Directories read whole, once each, so that which names they hold and which files those are
// is answered from memory instead of one lookup a name. Nothing is listed where names ignore
// letter case: only the volume can say which name is which there.
#include "platform/DirectoryHandle.h"

#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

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
    struct Listing {
        bool usable = false;
        // The names, and the table of them, live as long as the listings: names are only added.
        std::pmr::monotonic_buffer_resource arena;
        std::pmr::unordered_map<std::string_view, Listed, NameHash> names{&arena};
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
