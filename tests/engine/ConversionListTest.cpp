#include "engine/ConversionList.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace {

using engine::ConversionList;

TEST(ConversionList, PairsAreUniqueAndCompareExactly) {
    ConversionList list;
    EXPECT_EQ(list.add("a.mp3", "/m/"), ConversionList::AddResult::Added);
    EXPECT_EQ(list.add("a.mp3", "/m/"), ConversionList::AddResult::Duplicate);
    EXPECT_EQ(list.add("A.mp3", "/m/"), ConversionList::AddResult::Added);
    EXPECT_EQ(list.add("a.mp3", "/n/"), ConversionList::AddResult::Added);
    EXPECT_EQ(list.size(), 3);
    EXPECT_TRUE(list.contains("a.mp3", "/n/"));
    EXPECT_FALSE(list.contains("a.mp3", "/o/"));
}

TEST(ConversionList, RemovingPositionsKeepsTheOrderAndFreesThePairs) {
    ConversionList list;
    for (const char* n : {"0", "1", "2", "3", "4"}) list.add(n, "/d/");
    list.removePositions({0, 2, 4});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).name, "1");
    EXPECT_EQ(list.at(1).name, "3");
    EXPECT_FALSE(list.contains("2", "/d/"));
    EXPECT_EQ(list.add("2", "/d/"), ConversionList::AddResult::Added);
    EXPECT_EQ(list.at(2).name, "2");
}

TEST(ConversionList, ReorderingKeepsThePairsAndTheirUniqueness) {
    ConversionList list;
    list.add("a", "/d/");
    list.add("b", "/d/");
    list.add("a", "/e/");
    list.reorder({2, 0, 1});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0), (ConversionList::Entry{"a", "/e/"}));
    EXPECT_EQ(list.at(1), (ConversionList::Entry{"a", "/d/"}));
    EXPECT_EQ(list.at(2), (ConversionList::Entry{"b", "/d/"}));
    EXPECT_EQ(list.add("b", "/d/"), ConversionList::AddResult::Duplicate);
    list.removePositions({0});
    EXPECT_FALSE(list.contains("a", "/e/"));
    EXPECT_TRUE(list.contains("a", "/d/"));
}

// Entries of one directory share its copy: a copy of the list, which the window hands to its
// dry run, keeps every directory however the original changes or goes.
TEST(ConversionList, ACopyKeepsItsDirectoriesWhenTheOriginalGoes) {
    ConversionList copy;
    {
        ConversionList list;
        list.add("a", "/d/");
        list.add("b", "/e/");
        list.add("c", "/d/");
        copy = list;
        list.clear();
        EXPECT_EQ(list.add("c", "/d/"), ConversionList::AddResult::Added);
    }
    ASSERT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.at(1), (ConversionList::Entry{"b", "/e/"}));
    EXPECT_EQ(copy.at(2), (ConversionList::Entry{"c", "/d/"}));
    EXPECT_EQ(copy.add("a", "/d/"), ConversionList::AddResult::Duplicate);
    EXPECT_EQ(copy.add("b", "/d/"), ConversionList::AddResult::Added);
    EXPECT_TRUE(copy.contains("b", "/d/"));
    EXPECT_TRUE(copy.contains("b", "/e/"));
}

TEST(ConversionList, HoldsAtMost32767Entries) {
    ConversionList list;
    for (int i = 0; i < 32767; ++i) ASSERT_EQ(list.add(std::to_string(i), "/d/"), ConversionList::AddResult::Added);
    EXPECT_EQ(list.add("one more", "/d/"), ConversionList::AddResult::Full);
    // A name listed already is no more than a duplicate: nothing was left out for it.
    EXPECT_EQ(list.add("7", "/d/"), ConversionList::AddResult::Duplicate);
    EXPECT_EQ(list.size(), 32767);
}

// Room reserved ahead, at any point and of any size, changes no answer: the entries already
// there are found again, and the limit holds however much was asked for.
TEST(ConversionList, ReservingRoomChangesNoAnswer) {
    ConversionList grown, reserved;
    const auto both = [&](const std::string& name, const std::string& directory) {
        const auto answer = grown.add(name, directory);
        ASSERT_EQ(reserved.add(name, directory), answer) << name << " in " << directory;
    };
    for (int i = 0; i < 40; ++i) both(std::to_string(i), "/d/");
    reserved.reserve(1000);  // past the index's size, with entries in it
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(reserved.contains(std::to_string(i), "/d/")) << i;
    reserved.reserve(3);  // less than it holds
    for (int i = 20; i < 2000; ++i) both(std::to_string(i), i % 3 == 0 ? "/e/" : "/d/");
    reserved.reserve(static_cast<std::size_t>(ConversionList::kMaxEntries) * 4);
    for (int i = 0; i < ConversionList::kMaxEntries + 10; ++i) both("f" + std::to_string(i), "/f/");
    both("7", "/d/");
    ASSERT_EQ(reserved.size(), ConversionList::kMaxEntries);
    for (int i = 0; i < reserved.size(); i += 97) EXPECT_EQ(reserved.at(i), grown.at(i)) << i;
}

TEST(ConversionList, StoredDirectoryEndsWithOneSeparator) {
    const std::string sep(1, platform::kSeparator);
    EXPECT_EQ(engine::StoredDirectory(sep), sep);
    EXPECT_EQ(engine::StoredDirectory(sep + "music"), sep + "music" + sep);
    EXPECT_EQ(engine::StoredDirectory(sep + "music" + sep), sep + "music" + sep);
}

}  // namespace
