// The stored form of hidden, system and archive (user.DOSATTRIB) after a run and its undo:
// a file that had no value has none again, and a value another program wrote comes back to
// the byte, whatever the run set in between.
#ifndef _WIN32

#include "EngineFixture.h"
#include "support/FileState.h"

#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace enginetest {
namespace {

struct ValueCase {
    const char* name;
    std::optional<std::string> value;  // user.DOSATTRIB before the run; none without
    mode_t mode;
    bool tag;                 // Change ID3, which clears the attributes
    int changeTo;             // the attributes "Change To" sets; -1 keeps them
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class AttributeValue : public EngineTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(AttributeValue, IsAsBeforeAfterUndo) {
    const ValueCase& c = GetParam();
    tmp.write("a.mp3", kMpegAudio + tagBytes("Old", "Artist", 17));
    const std::string path = tmp.file("a.mp3");
    if (c.value && ::setxattr(path.c_str(), "user.DOSATTRIB", c.value->data(), c.value->size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes in " << tmp.path();
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    list_("a.mp3");
    useText(0, "b");
    if (c.tag) {
        options.optID3Keep = false;
        options.optID3Change = true;
        options.chkID3ChangeTitle = 1;
        options.txtID3NewTitle = "New";
    }
    if (c.changeTo >= 0) {
        options.optAtribKeep = false;
        options.optAtribChange = true;
        options.chkAtribArchive = (c.changeTo & platform::AttrArchive) ? 1 : 0;
        options.chkAtribHidden = (c.changeTo & platform::AttrHidden) ? 1 : 0;
        options.chkAtribReadOnly = (c.changeTo & platform::AttrReadOnly) ? 1 : 0;
    }
    const testsupport::FileState before = testsupport::fileState(tmp.path());
    go();
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
    ASSERT_TRUE(std::filesystem::exists(tmp.path() / "b.mp3"));
    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.back();
    EXPECT_EQ(testsupport::fileState(tmp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeValue,
    ::testing::Values(ValueCase{"NoneGivenHiddenAndArchive", std::nullopt, 0644, false, 34},
                      ValueCase{"NoneOnAReadOnlyFileGivenHidden", std::nullopt, 0444, false, 2},
                      ValueCase{"NoneTagWrittenAndArchive", std::nullopt, 0644, true, 32},
                      ValueCase{"NoneOnAReadOnlyFileTagWritten", std::nullopt, 0444, true, -1},
                      ValueCase{"TextWithoutNulTagWritten", std::string("0x22"), 0644, true, -1},
                      ValueCase{"TextWithNulGivenArchive", std::string("0x2\0", 4), 0644, false, 32},
                      ValueCase{"ReadOnlyTextTagWrittenAndHidden", std::string("0x21\0", 5), 0444, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest

#endif
