#pragma once
// What the dry runs read of the files' tags, kept from one dry run to the next, so that the
// new names after an option change are made without reading every tag again.
// A file answers from here only while a stat shows it as it was: the same identity, length,
// time of last write and time of last change. The last is what no program can set back, so
// a tagger that keeps the file's time does not hide its change. And only what was read of a
// file left alone for a while is kept: a file changed twice within one tick of its volume's
// clock would show the same times both times.
#include "id3/modCode.h"
#include "platform/Files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class TagCache {
public:
    // How long a file must have been left alone before what is read of it is kept: beyond the
    // clock tick of any volume that tells files apart by identity (a second on the coarsest).
    static constexpr std::int64_t kSettledNs = 2'000'000'000;

    // A dry run of a list of that many entries starts.
    void begin(std::size_t entries);
    // Before the name parts read the tag of path, the list's entry at position, seen with
    // status: its shared read holds what was read of it before, where the file is as it was.
    void recall(std::size_t position, const std::string& path, const platform::FileStatus& status,
                id3::TagState::SharedRead& read);
    // After them: what they read, for the dry runs to come.
    void keep(std::size_t position, const std::string& path, const platform::FileStatus& status,
              const id3::TagState::SharedRead& read);
    // The dry run has looked at the whole list: files it did not look at are let go.
    void end();

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        platform::FileStatus status;
        bool held = false;  // the ID3v1 image was read
        id3::TagImage image{};
        std::unique_ptr<id3::ID3v2Fields> v2;  // read only where a name asked for it
        std::uint32_t run = 0;                 // the dry run that looked at it last
        const std::string* path = nullptr;     // its key
    };
    Entry* find(std::size_t position, const std::string& path);
    // The entry is looked at by this dry run.
    void look(Entry& e);

    std::unordered_map<std::string, Entry> entries_;
    // The entry each position of the list had the last time: a list looked at again in the
    // same order needs no lookup by name.
    std::vector<Entry*> atPosition_;
    std::uint32_t run_ = 0;
    std::size_t looked_ = 0;  // entries looked at by this dry run
    std::int64_t settledBefore_ = 0;  // a file changed since then is read again next time
};

}  // namespace engine
