// The note for names of our own: the innermost noting scope hears of each name, whether it
// owns its note or uses one its caller keeps, and the one around it hears again once it ends.
#include "platform/TemporaryNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(NotingTemporaryNames, InnermostScopeHearsAndTheOuterOneAgainOnceItEnds) {
    std::vector<std::string> heard;
    const auto noteAs = [&heard](const std::string& who) -> platform::TemporaryNameNote {
        return [&heard, who](const std::string& from, const std::string& temporary, bool copy) {
            heard.push_back(who + ":" + from + ">" + temporary + (copy ? " copy" : ""));
            return platform::Error{};
        };
    };
    const platform::TemporaryNameNote kept = noteAs("kept");
    EXPECT_FALSE(platform::noteTemporaryName("a", "t0", false));  // no scope: nobody hears
    {
        platform::NotingTemporaryNames outer(&kept);
        EXPECT_FALSE(platform::noteTemporaryName("a", "t1", false));
        {
            std::optional<platform::NotingTemporaryNames> inner;
            inner.emplace(noteAs("own"));
            EXPECT_FALSE(platform::noteTemporaryName("b", "t2", true));
            inner.reset();
        }
        EXPECT_FALSE(platform::noteTemporaryName("c", "t3", false));
        {
            // A refusal reaches the caller, which then does not make the name.
            platform::NotingTemporaryNames refusing([](const std::string&, const std::string&, bool) {
                return platform::makeError(platform::ErrDiskFull);
            });
            EXPECT_EQ(platform::noteTemporaryName("d", "t4", false).number, platform::ErrDiskFull);
        }
    }
    EXPECT_FALSE(platform::noteTemporaryName("e", "t5", false));
    EXPECT_EQ(heard, (std::vector<std::string>{"kept:a>t1", "own:b>t2 copy", "kept:c>t3"}));
}

}  // namespace
