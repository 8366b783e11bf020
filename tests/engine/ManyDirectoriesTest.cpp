// A list spread over more directories than a run keeps open at once: the files beyond go by
// path, and every one is renamed, tagged and given back as the others are.
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using enginetest::EngineTest;
using enginetest::Files;

class ManyDirectoriesTest : public EngineTest {};

TEST_F(ManyDirectoriesTest, EveryFileIsRenamedTaggedAndGivenBack) {
    constexpr int kDirectories = 70;
    tmp.mkdir("dst");
    for (int i = 0; i < kDirectories; ++i) {
        const std::string dir = "d" + std::to_string(i);
        addFiles({{"song.mp3", enginetest::kMpegAudio + std::to_string(i) +
                                   enginetest::tagBytes("Title " + std::to_string(i), "Old", 1)}},
                 dir);
        list_("song.mp3", dir);
    }
    // One of them read-only: its tag still goes in, and undo gives the attribute back.
    ASSERT_FALSE(platform::setAttributes(tmp.file("d69/song.mp3"), platform::AttrReadOnly));
    const Files before = tmp.snapshot();
    options.dirDest = tmp.file("dst");
    useText(0, "Track");
    useNumbers(1, "1");
    options.optID3Keep = false;
    options.optID3Change = true;
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "New";
    go();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();

    const Files after = tmp.snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < kDirectories; ++i) {
        const auto it = after.find("dst/Track " + std::to_string(i + 1) + ".mp3");
        ASSERT_NE(it, after.end()) << i;
        EXPECT_EQ(it->second, enginetest::kMpegAudio + std::to_string(i) +
                                  enginetest::tagBytes("Title " + std::to_string(i), "New", 1))
            << i;
    }

    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_EQ(attributes("d69/song.mp3") & platform::AttrReadOnly, platform::AttrReadOnly);
    EXPECT_EQ(attributes("d0/song.mp3") & platform::AttrReadOnly, 0);
}

}  // namespace
