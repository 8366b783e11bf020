// One holder at a time; the locked file stays readable and writable for its own handles.
#include "platform/FileLock.h"
#include "platform/RecordFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileLock, OneHolderAtATimeAndTheFileStaysUsable) {
    testsupport::TempDir dir;
    const std::string path = dir.file("undo.dat");
    platform::FileLock first, second;
    ASSERT_FALSE(first.acquire(path));  // created when missing
    EXPECT_TRUE(first.held());
    const platform::Error refused = second.acquire(path);
    EXPECT_EQ(refused.number, platform::ErrFileAlreadyOpen) << refused.description;
    EXPECT_FALSE(second.held());

    platform::RecordFile log;
    ASSERT_FALSE(log.openForWriting(path, 4));
    ASSERT_FALSE(log.write(1, "AAAA"));
    char back[4] = {};
    ASSERT_FALSE(log.read(1, back));
    EXPECT_EQ(std::string(back, 4), "AAAA");
    log.close();

    first.release();
    EXPECT_FALSE(second.acquire(path));
    EXPECT_EQ(dir.read("undo.dat"), "AAAA");
}

}  // namespace
