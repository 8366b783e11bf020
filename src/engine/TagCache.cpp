#include "engine/TagCache.h"

namespace engine {

namespace {

bool unchanged(const platform::FileStatus& was, const platform::FileStatus& is) {
    return was.id == is.id && was.size == is.size && was.modified == is.modified && was.changed == is.changed &&
           was.created == is.created;
}

}  // namespace

void TagCache::begin(std::size_t entries) {
    ++run_;
    looked_ = 0;
    // Taken before any file of this dry run is looked at.
    settledBefore_ = platform::fileTimeNow() - kSettledNs;
    atPosition_.resize(entries, nullptr);
}

TagCache::Entry* TagCache::find(std::size_t position, const std::string& path) {
    Entry*& hint = atPosition_[position];
    if (hint && *hint->path == path) return hint;
    const auto it = entries_.find(path);
    hint = it == entries_.end() ? nullptr : &it->second;
    return hint;
}

void TagCache::recall(std::size_t position, const std::string& path, const platform::FileStatus& status,
                      id3::TagState::SharedRead& read) {
    Entry* e = find(position, path);
    if (!e) return;
    if (!unchanged(e->status, status)) {
        if (e->run == run_) --looked_;
        atPosition_[position] = nullptr;
        entries_.erase(path);
        return;
    }
    look(*e);
    read.held = e->held;
    read.image = e->image;
    read.v2Held = e->v2 != nullptr;
    if (e->v2) read.v2 = *e->v2;
}

void TagCache::keep(std::size_t position, const std::string& path, const platform::FileStatus& status,
                    const id3::TagState::SharedRead& read) {
    // Where the volume keeps no change time, a change cannot be told from none.
    if (status.changed == 0 || status.changed >= settledBefore_ || (!read.held && !read.v2Held)) return;
    Entry* e = find(position, path);
    if (!e) {
        const auto it = entries_.try_emplace(path).first;
        e = atPosition_[position] = &it->second;
        e->path = &it->first;
    }
    // What an entry of the file as it is now holds already stays; only what was read on top
    // of it is added.
    if (!unchanged(e->status, status)) {
        e->held = false;
        e->v2.reset();
    }
    e->status = status;
    look(*e);
    if (read.held && !e->held) {
        e->held = true;
        e->image = read.image;
    }
    if (read.v2Held && !e->v2) e->v2 = std::make_unique<id3::ID3v2Fields>(read.v2);
}

void TagCache::look(Entry& e) {
    if (e.run != run_) ++looked_;
    e.run = run_;
}

void TagCache::end() {
    // Mostly every file was looked at: then there is nothing to let go, and no need to walk
    // every entry to find that out.
    if (looked_ == entries_.size()) return;
    // No position may keep an entry that goes.
    for (Entry*& hint : atPosition_)
        if (hint && hint->run != run_) hint = nullptr;
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.run != run_; });
}

}  // namespace engine
