// The shell's "open": on Windows what the shell finds is not the caller's failure.
#include "platform/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
TEST(ShellOpenTest, WhatTheShellReportsIsNotAFailure) {
    testsupport::TempDir tmp;
    tmp.write("notes.bmxunknown", "x");  // a type no program is associated with
    for (const std::string& path : {tmp.file("help\\missing.htm"), tmp.file("notes.bmxunknown")}) {
        platform::Error error = platform::makeError(platform::ErrDeviceIO);
        EXPECT_TRUE(platform::shellOpen(path, error)) << path;
        EXPECT_FALSE(error) << path << ": " << error.description;
    }
}
#else
TEST(ShellOpenTest, LeavesTheDesktopsOpenerToTheCaller) {
    platform::Error error = platform::makeError(platform::ErrDeviceIO);
    EXPECT_FALSE(platform::shellOpen("/nonexistent/help.htm", error));
    EXPECT_FALSE(error);
}
#endif

}  // namespace
