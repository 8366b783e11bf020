#include "engine/TagCache.h"

namespace engine {

namespace {

bool unchanged(const platform::FileStatus& was, const platform::FileStatus& is) {
    return was.id == is.id && was.size == is.size && was.modified == is.modified && was.changed == is.changed &&
           was.created == is.created;
}

}  // namespace

void TagCache::begin() {
    ++run_;
    // Taken before any file of this dry run is looked at.
    settledBefore_ = platform::fileTimeNow() - kSettledNs;
}

void TagCache::recall(const std::string& path, const platform::FileStatus& status, id3::TagState::SharedRead& read) {
    const auto it = entries_.find(path);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    if (!unchanged(e.status, status)) {
        entries_.erase(it);
        return;
    }
    e.run = run_;
    read.held = e.held;
    read.image = e.image;
    read.v2Held = e.v2 != nullptr;
    if (e.v2) read.v2 = *e.v2;
}

void TagCache::keep(const std::string& path, const platform::FileStatus& status,
                    const id3::TagState::SharedRead& read) {
    // Where the volume keeps no change time, a change cannot be told from none.
    if (status.changed == 0 || status.changed >= settledBefore_ || (!read.held && !read.v2Held)) return;
    // What an entry of the file as it is now holds already stays; only what was read on top
    // of it is added.
    Entry& e = entries_[path];
    if (!unchanged(e.status, status)) e = Entry{};
    e.status = status;
    e.run = run_;
    if (read.held && !e.held) {
        e.held = true;
        e.image = read.image;
    }
    if (read.v2Held && !e.v2) e.v2 = std::make_unique<id3::ID3v2Fields>(read.v2);
}

void TagCache::end() {
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.run != run_; });
}

}  // namespace engine
