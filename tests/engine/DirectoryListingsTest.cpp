// A directory's listing answers for its names through a run that adds and takes names away
// by the thousand: every answer must be what the directory would say.
#ifndef _WIN32

#include "engine/DirectoryListings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using engine::DirectoryListings;
using testsupport::TempDir;

DirectoryListings::Listed entryNumbered(std::uint64_t n) {
    return {{7, n}, true, platform::EntryKind::RegularFile};
}

TEST(DirectoryListingsTest, AnswersAsTheDirectoryThroughManyChanges) {
    TempDir dir;
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) dir.write("f" + std::to_string(i) + ".mp3", "x");
    platform::DirectoryHandle handle;
    ASSERT_FALSE(handle.open(dir.stored()));
    DirectoryListings listings;
    ASSERT_TRUE(listings.read(&handle));
    DirectoryListings::Listing* listing = listings.of(&handle);
    ASSERT_NE(listing, nullptr);

    // What the directory holds: name -> inode (as listed, or as a run put it there).
    std::map<std::string, std::uint64_t> model;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".mp3";
        platform::FileId id;
        ASSERT_FALSE(platform::fileIdentity(dir.file(name), id));
        const DirectoryListings::Listed* listed = listings.find(*listing, name);
        ASSERT_NE(listed, nullptr) << name;
        ASSERT_NE(DirectoryListings::identityOf(listed), nullptr) << name;
        EXPECT_EQ(*DirectoryListings::identityOf(listed), id) << name;
        model[name] = id.inode;
    }
    EXPECT_EQ(listings.find(*listing, "f3000.mp3"), nullptr);

    // Names come and go, far beyond the room made at the reading, in runs that wrap around
    // the table's end; every lookup is checked against the model.
    std::mt19937 random(26);
    for (std::uint64_t step = 1; step <= 60000; ++step) {
        const std::string name = "f" + std::to_string(random() % 12000) + ".mp3";
        switch (random() % 3) {
        case 0: {
            const DirectoryListings::Listed entry = entryNumbered(1000000 + step);
            listings.put(*listing, name, &entry);
            model[name] = 1000000 + step;
            break;
        }
        case 1:
            listings.put(*listing, name, nullptr);
            model.erase(name);
            break;
        default: break;
        }
        const DirectoryListings::Listed* listed = listings.find(*listing, name);
        const auto there = model.find(name);
        ASSERT_EQ(listed != nullptr, there != model.end()) << name << " at step " << step;
        if (listed) {
            ASSERT_EQ(listed->id.inode, there->second) << name << " at step " << step;
        }
    }
    for (int i = 0; i < 12000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".mp3";
        const DirectoryListings::Listed* listed = listings.find(*listing, name);
        const auto there = model.find(name);
        ASSERT_EQ(listed != nullptr, there != model.end()) << name;
        if (listed) {
            EXPECT_EQ(listed->id.inode, there->second) << name;
        }
    }
}

TEST(DirectoryListingsTest, AnswerKeptForANameFollowsItsChanges) {
    TempDir dir;
    dir.write("a.mp3", "a");
    platform::DirectoryHandle handle;
    ASSERT_FALSE(handle.open(dir.stored()));
    DirectoryListings listings;
    ASSERT_TRUE(listings.read(&handle));
    DirectoryListings::Listing& listing = *listings.of(&handle);

    ASSERT_NE(listings.find(listing, "a.mp3"), nullptr);
    listings.put(listing, "a.mp3", nullptr);
    EXPECT_EQ(listings.find(listing, "a.mp3"), nullptr);
    EXPECT_EQ(listings.find(listing, "b.mp3"), nullptr);
    // Enough names after a miss to grow the table: the kept miss must not stand.
    for (std::uint64_t i = 0; i < 200; ++i) {
        const DirectoryListings::Listed entry = entryNumbered(i);
        listings.put(listing, "n" + std::to_string(i), &entry);
    }
    const DirectoryListings::Listed b = entryNumbered(500);
    listings.put(listing, "b.mp3", &b);
    const DirectoryListings::Listed* listed = listings.find(listing, "b.mp3");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->id.inode, 500u);
    for (std::uint64_t i = 0; i < 200; ++i) {
        listed = listings.find(listing, "n" + std::to_string(i));
        ASSERT_NE(listed, nullptr) << i;
        EXPECT_EQ(listed->id.inode, i);
    }
}

}  // namespace

#endif
