// Fixed-length records by number over a headerless file.
#include "platform/RecordFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using platform::Error;
using platform::RecordFile;
using testsupport::TempDir;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string log = dir.file("undo.dat");
};

TEST_F(RecordFileTest, WritesRecordNAtItsOffset) {
    RecordFile f;
    ASSERT_FALSE(f.open(log, 4, true));
    ASSERT_FALSE(f.write(2, "BBBB"));
    ASSERT_FALSE(f.write(1, "AAAA"));
    ASSERT_FALSE(f.write(3, "CCCC"));
    f.close();
    EXPECT_EQ(dir.read("undo.dat"), "AAAABBBBCCCC");

    ASSERT_FALSE(f.open(log, 4, false));
    char record[4];
    ASSERT_FALSE(f.read(2, record));
    EXPECT_EQ(std::string(record, 4), "BBBB");
    EXPECT_EQ(f.read(4, record).number, 62);
    EXPECT_EQ(f.read(0, record).number, 52);
}

TEST_F(RecordFileTest, OpenCreatesMissingAndEmptiesOnlyWhenAsked) {
    RecordFile f;
    ASSERT_FALSE(f.open(log, 4, false));  // Undo on a first start: created empty
    std::uint32_t records = 7;
    ASSERT_FALSE(f.count(records));
    EXPECT_EQ(records, 0u);
    ASSERT_FALSE(f.write(1, "AAAA"));
    f.close();

    ASSERT_FALSE(f.open(log, 4, false));
    ASSERT_FALSE(f.count(records));
    EXPECT_EQ(records, 1u);
    f.close();

    ASSERT_FALSE(f.open(log, 4, true));  // GO empties the log of the run before
    ASSERT_FALSE(f.count(records));
    EXPECT_EQ(records, 0u);
    f.close();
    EXPECT_EQ(dir.read("undo.dat"), "");
}

TEST_F(RecordFileTest, CountIgnoresATrailingPartialRecord) {
    dir.write("undo.dat", std::string(1288 * 3 + 1287, 'x'));
    RecordFile f;
    ASSERT_FALSE(f.open(log, 1288, false));
    std::uint32_t records = 0;
    ASSERT_FALSE(f.count(records));
    EXPECT_EQ(records, 3u);
    std::string record(1288, '\0');
    EXPECT_FALSE(f.read(3, record.data()));
    EXPECT_EQ(f.read(4, record.data()).number, 62);
}

TEST_F(RecordFileTest, MissingDirectoryAndClosedFile) {
    RecordFile f;
    EXPECT_EQ(f.open(dir.file("gone/undo.dat"), 4, true).number, 76);
    EXPECT_FALSE(f.isOpen());
    std::uint32_t records = 0;
    EXPECT_EQ(f.count(records).number, 52);
    EXPECT_EQ(f.write(1, "AAAA").number, 52);
}

}  // namespace
