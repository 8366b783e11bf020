// ID3v2 tags rewritten with new values, then read by TagLib and mutagen: they must show the new
// values, every other frame must be there byte for byte and in its place, the audio untouched.
#include "ID3v2Bytes.h"
#include "Mutagen.h"
#include "TagFixture.h"
#include "id3/ID3v2Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using namespace id3test;
using testsupport::TempDir;

const std::string kNul(1, '\0');

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz), 417 bytes each, numbered so that
// no two are alike.
std::string mpegFrames(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::string("\xFF\xFB\x90\x64", 4) + pad(std::to_string(i), 413, '\0');
    return out;
}
const std::string kAudio = mpegFrames(6);

// A frame of the tag, and whether the changes below replace it.
struct Frame {
    std::string bytes;
    bool changes = false;
};

// The changes every case makes; the album stays.
id3::ID3v2Changes changes() {
    id3::ID3v2Changes c;
    c.Title = "\xC3\x9Cn\xC3\xAF \xE2\x98\x83 \xF0\x9F\x8E\xB5";  // Üní ☃ 🎵: UTF-16 with a surrogate pair
    c.Artist = "Mot\xC3\xB6rhead";                                // Latin-1 holds it
    c.Year = "1999";
    c.Comment = "\xC3\x87omment \xE2\x9C\x93";
    c.Genre = "Trip-Hop";
    return c;
}
const std::string kSeen =
    "title=\xC3\x9Cn\xC3\xAF \xE2\x98\x83 \xF0\x9F\x8E\xB5\nartist=Mot\xC3\xB6rhead\nalbum=Old Album\n"
    "comment=\xC3\x87omment \xE2\x9C\x93\ngenre=Trip-Hop\ntrack=03\nyear=1999\n";

// A frame with a status flag (tag alter preservation) of its own.
std::string withStatus(std::string frame, char flag) {
    frame[8] = flag;
    return frame;
}

std::string comm(const std::string& description, const std::string& text) {
    return latin1("eng" + description + kNul + text);
}
// A picture full of FF bytes, a private frame, a user text, a frame nobody knows, a comment
// with a description, a track, the album: none of them changes.
const std::string kPicture = "\x00image/jpeg\x00\x03\x00\xFF\xD8\xFF\xE0" + std::string(3000, '\xFF') + "\xFF\xD9";

std::vector<Frame> frames23() {
    return {{frame23("APIC", std::string(kPicture.data(), kPicture.size()))},
            {frame23("TIT2", latin1("Old Title")), true},
            {frame23("TPE1", latin1("Old Artist")), true},
            {frame23("TALB", bigEndian32(10) + zlibbed(latin1("Old Album")), '\x80')},  // compressed, kept
            {frame23("TXXX", latin1("Mood" + kNul + "calm"))},
            {frame23("PRIV", "owner" + kNul + "\x01\x02\x03")},
            {withStatus(frame23("XYZ1", "abc"), 0x40)},
            {frame23("COMM", comm("iTunNORM", " 0000044E"))},
            {frame23("COMM", comm("", "Old comment")), true},
            {frame23("TCON", latin1("(17)")), true},
            {frame23("TRCK", latin1("3/12"))},
            {frame23("TYER", latin1("1970")), true}};
}

// Short old values, so that the new ones do not fit without padding.
std::vector<Frame> frames24() {
    return {{frame24("APIC", std::string(kPicture.data(), kPicture.size()))},
            {frame24("TIT2", text(3, "T")), true},
            {frame24("TIT2", text(3, "2")), true},  // goes: a field is one frame
            {frame24("TPE1", text(1, "\xFF\xFE" "O" + kNul)), true},
            {withStatus(frame24("TALB", text(3, "Old Album")), 0x40)},
            {frame24("TXXX", text(3, "Mood" + kNul + "calm"))},
            {frame24("COMM", comm("iTunNORM", " 0000044E"))},
            {frame24("COMM", comm("", "c")), true},
            {frame24("TCON", text(3, "17")), true},
            {frame24("TRCK", text(3, "3/12"))},
            {frame24("TDRC", text(3, "1970")), true},
            {frame24("PRIV", "owner" + kNul + "\xFF\x00\xFF")}};
}

std::vector<Frame> frames22() {
    return {{frame22("PIC", "\x00JPG\x03\x00\xFF\xD8\xFF\xE0" + std::string(2000, '\xFF'))},
            {frame22("TT2", latin1("Old Title")), true},
            {frame22("TP1", latin1("Old Artist")), true},
            {frame22("TAL", latin1("Old Album"))},
            {frame22("COM", comm("", "Old comment")), true},
            {frame22("TCO", latin1("(17)")), true},
            {frame22("TRK", latin1("3/12"))},
            {frame22("TYE", latin1("1970")), true}};
}

// The same 2.4 frames unsynchronised one by one, under a header that says all of them are.
std::vector<Frame> unsynchronised24() {
    std::vector<Frame> out;
    for (const Frame& f : frames24()) {
        const std::string data = unsynchronised(f.bytes.substr(10));
        out.push_back({f.bytes.substr(0, 4) + synchsafe32(static_cast<std::uint32_t>(data.size())) +
                           f.bytes.substr(8, 1) + "\x02" + data,
                       f.changes});
    }
    return out;
}

// The same 2.4 frames with plain sizes, as one common player writes them.
std::vector<Frame> plainSizes24() {
    std::vector<Frame> out;
    for (const Frame& f : frames24())
        out.push_back({f.bytes.substr(0, 4) + bigEndian32(static_cast<std::uint32_t>(f.bytes.size() - 10)) +
                           f.bytes.substr(8),
                       f.changes});
    return out;
}

struct WriteCase {
    const char* name;
    int version;
    std::uint8_t flags;
    std::vector<Frame> frames;
    std::size_t padding;
    bool inPlace;
    bool plainSizes = false;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

std::string joined(const std::vector<Frame>& frames) {
    std::string out;
    for (const Frame& f : frames) out += f.bytes;
    return out;
}

// The frames of a tag image, split by their headers.
std::vector<std::string> framesOf(const std::string& image, int version, bool plainSizes) {
    std::vector<std::string> out;
    const std::size_t end = id3::ID3v2RegionLength(reinterpret_cast<const std::uint8_t*>(image.data()));
    const std::size_t headerSize = version == 2 ? 6 : 10;
    for (std::size_t pos = 10; pos + headerSize <= end && image[pos] != '\0';) {
        std::size_t size = 0;
        for (std::size_t i = version == 2 ? 3 : 4; i < (version == 2 ? 6u : 8u); ++i)
            size = (size << (version == 4 && !plainSizes ? 7 : 8)) | static_cast<unsigned char>(image[pos + i]);
        out.push_back(image.substr(pos, headerSize + size));
        pos += headerSize + size;
    }
    return out;
}

// TagLib's reading of the name fields.
std::string tagLibFields(const TempDir& dir, const std::string& file) {
    const std::string command = quoted(REFERENCE_READER) + " " + quoted(file) + " > " + quoted(dir.file("taglib.txt"));
    if (std::system(command.c_str()) != 0) return "TagLib failed";
    const std::string out = dir.read("taglib.txt");
    const auto start = out.find('\n') + 1;  // after file=
    return out.substr(start, out.size() - start - 1);
}

const char* const kMutagen = R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
c = [f.text[0] for f in t.getall("COMM") if f.desc == ""]
out = ["version=%d.%d" % t.version[:2]]
for k in ("TIT2", "TPE1", "TALB", "TDRC"):
    out.append(k + "=" + (str(t[k].text[0]) if k in t else "-"))
out.append("COMM=" + (c[0] if c else "-"))
out.append("TCON=" + (", ".join(t["TCON"].genres) if "TCON" in t else "-"))
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
)";

// The frames of the fields that change, in every version.
const std::string kChangedIds = "TIT2 TPE1 TDRC TYER COMM TCON TT2 TP1 TYE COM TCO";

class ID3v2WriterTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ID3v2WriterTest, NewValuesOtherFramesAsTheyWere) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string oldTag = tag(c.version, c.flags, joined(c.frames) + std::string(c.padding, '\0'));
    dir.write("song.mp3", oldTag + kAudio);
    platform::FileId before, after;
    ASSERT_FALSE(platform::fileIdentity(dir.file("song.mp3"), before));

    id3::ID3v2Write plan;
    {
        platform::File file;
        ASSERT_FALSE(file.open(dir.file("song.mp3"), platform::File::Mode::ReadWrite));
        ASSERT_FALSE(id3::PlanID3v2Write(file, dir.file("song.mp3"), changes(), plan));
        ASSERT_EQ(plan.rewrite.refused, "");
        EXPECT_EQ(std::string(plan.oldRegion.begin(), plan.oldRegion.end()), oldTag);
        EXPECT_EQ(plan.rewrite.inPlace, c.inPlace);
        EXPECT_EQ(plan.temporary.empty(), c.inPlace);
        ASSERT_FALSE(id3::ApplyID3v2Write(file, dir.file("song.mp3"), plan));
    }
    const std::string newTag(plan.rewrite.image.begin(), plan.rewrite.image.end());
    EXPECT_EQ(dir.snapshot(), (std::map<std::string, std::string>{{"song.mp3", newTag + kAudio}}));  // no temporary left
    ASSERT_FALSE(platform::fileIdentity(dir.file("song.mp3"), after));
    EXPECT_EQ(before == after, c.inPlace);  // in place, nothing else of the file moved
    if (c.inPlace) EXPECT_EQ(newTag.size(), oldTag.size());
    else EXPECT_EQ(newTag.substr(newTag.size() - id3::kID3v2NewPadding), std::string(id3::kID3v2NewPadding, '\0'));

    // Every frame that does not change is there as it was, in its order; the others are the
    // new frames of the fields that change, one each.
    std::vector<std::string> kept;
    for (const Frame& f : c.frames)
        if (!f.changes) kept.push_back(f.bytes);
    const std::vector<std::string> now = framesOf(newTag, c.version, c.plainSizes);
    std::size_t k = 0;
    for (const std::string& frame : now) {
        if (k < kept.size() && frame == kept[k]) ++k;
        else EXPECT_NE(kChangedIds.find(frame.substr(0, c.version == 2 ? 3 : 4)), std::string::npos) << frame;
    }
    EXPECT_EQ(k, kept.size()) << "a frame that does not change was lost or changed";
    EXPECT_EQ(now.size(), kept.size() + 5);

    // The padding a rewrite gives takes the next change in place.
    id3::ID3v2Changes next;
    next.Title = std::string(200, 'x');
    {
        platform::File file;
        ASSERT_FALSE(file.open(dir.file("song.mp3"), platform::File::Mode::ReadWrite));
        ASSERT_FALSE(id3::PlanID3v2Write(file, dir.file("song.mp3"), next, plan));
        EXPECT_TRUE(plan.rewrite.inPlace);
    }

    // What other taggers see (TagLib and mutagen are there in the Linux build).
    if (std::string(REFERENCE_READER) != "") {
        EXPECT_EQ(tagLibFields(dir, dir.file("song.mp3")), kSeen);
        const std::string python = pythonWithMutagen(dir);
        ASSERT_FALSE(python.empty());
        ASSERT_TRUE(runPython(python, dir, kMutagen, {dir.file("song.mp3"), dir.file("seen.txt")}))
            << dir.read("errors.txt");
        EXPECT_EQ(dir.read("seen.txt"), "version=2." + std::to_string(c.version) +
                                            "\nTIT2=\xC3\x9Cn\xC3\xAF \xE2\x98\x83 \xF0\x9F\x8E\xB5\nTPE1=Mot\xC3\xB6rhead\n"
                                            "TALB=Old Album\nTDRC=1999\nCOMM=\xC3\x87omment \xE2\x9C\x93\nTCON=Trip-Hop\n");
        std::filesystem::remove(dir.file("taglib.txt"));
        for (const char* f : {"seen.txt", "errors.txt", "script.py", "probe.txt"}) std::filesystem::remove(dir.file(f));
    }

    // Undo gives the file back byte for byte.
    std::string temporary;
    ASSERT_FALSE(platform::temporaryNameBeside(dir.file("song.mp3"), temporary));
    ASSERT_FALSE(id3::RestoreID3v2(dir.file("song.mp3"), {oldTag.begin(), oldTag.end()},
                                   {newTag.begin(), newTag.end()}, temporary));
    EXPECT_EQ(dir.snapshot(), (std::map<std::string, std::string>{{"song.mp3", oldTag + kAudio}}));
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ID3v2WriterTest,
    testing::Values(WriteCase{"V23WithPaddingInPlace", 3, 0, frames23(), 2048, true},
                    WriteCase{"V23WithoutPaddingRewritten", 3, 0, frames23(), 0, false},
                    WriteCase{"V24WithPaddingInPlace", 4, 0, frames24(), 2048, true},
                    WriteCase{"V24WithoutPaddingRewritten", 4, 0, frames24(), 0, false},
                    WriteCase{"V24UnsynchronisedInPlace", 4, 0x80, unsynchronised24(), 2048, true},
                    WriteCase{"V24PlainSizesRewritten", 4, 0, plainSizes24(), 0, false, true},
                    WriteCase{"V22WithPaddingInPlace", 2, 0, frames22(), 1024, true},
                    WriteCase{"V22WithoutPaddingRewritten", 2, 0, frames22(), 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ID3v2WriteTest, FileWithoutATagGetsNone) {
    TempDir dir;
    dir.write("song.mp3", kAudio);
    platform::File file;
    ASSERT_FALSE(file.open(dir.file("song.mp3"), platform::File::Mode::ReadWrite));
    id3::ID3v2Write plan;
    ASSERT_FALSE(id3::PlanID3v2Write(file, dir.file("song.mp3"), changes(), plan));
    EXPECT_FALSE(plan.writes());
    ASSERT_FALSE(id3::ApplyID3v2Write(file, dir.file("song.mp3"), plan));
    EXPECT_EQ(dir.snapshot(), (std::map<std::string, std::string>{{"song.mp3", kAudio}}));
}

// Undo after a write that did not end as planned, or whose tag was changed since.
struct RestoreCase {
    const char* name;
    std::size_t padding;  // 0: the write is a rewrite
    // What became of the written file: the old region, the new image and the file now.
    std::string (*state)(const std::string& oldTag, const std::string& newTag, const std::string& file);
    bool restored;  // else refused, the file left as it is
    friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
};

class ID3v2RestoreTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(ID3v2RestoreTest, OnlyOverTheTagWritten) {
    const RestoreCase& c = GetParam();
    TempDir dir;
    const std::string oldTag = tag(3, 0, joined(frames23()) + std::string(c.padding, '\0'));
    dir.write("song.mp3", oldTag + kAudio);
    id3::ID3v2Write plan;
    {
        platform::File file;
        ASSERT_FALSE(file.open(dir.file("song.mp3"), platform::File::Mode::ReadWrite));
        ASSERT_FALSE(id3::PlanID3v2Write(file, dir.file("song.mp3"), changes(), plan));
        ASSERT_FALSE(id3::ApplyID3v2Write(file, dir.file("song.mp3"), plan));
    }
    const std::string newTag(plan.rewrite.image.begin(), plan.rewrite.image.end());
    const std::string now = c.state(oldTag, newTag, dir.read("song.mp3"));
    dir.write("song.mp3", now);
    // Read-only, as the attribute step of a run may leave it: the tag goes back all the same.
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrReadOnly));
    std::string temporary;
    ASSERT_FALSE(platform::temporaryNameBeside(dir.file("song.mp3"), temporary));
    const platform::Error e = id3::RestoreID3v2(dir.file("song.mp3"), plan.oldRegion, plan.rewrite.image, temporary);
    EXPECT_EQ(e.number, c.restored ? 0 : platform::ErrFileNotFound) << e.description;
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrNormal));
    EXPECT_EQ(dir.snapshot(), (std::map<std::string, std::string>{{"song.mp3", c.restored ? oldTag + kAudio : now}}));
}

INSTANTIATE_TEST_SUITE_P(
    States, ID3v2RestoreTest,
    testing::Values(
        RestoreCase{"InPlaceCutShort", 2048,
                    [](const std::string& oldTag, const std::string& newTag, const std::string&) {
                        // The first half of what changes is written, the rest is not.
                        std::size_t first = 0, last = newTag.size();
                        while (newTag[first] == oldTag[first]) ++first;
                        while (newTag[last - 1] == oldTag[last - 1]) --last;
                        const std::size_t half = first + (last - first) / 2;
                        return newTag.substr(0, half) + oldTag.substr(half) + kAudio;
                    },
                    true},
        RestoreCase{"RewriteKilledBeforeItsRename", 0,
                    [](const std::string& oldTag, const std::string&, const std::string&) { return oldTag + kAudio; },
                    true},
        RestoreCase{"Rewritten", 0,
                    [](const std::string&, const std::string&, const std::string& file) { return file; }, true},
        RestoreCase{"ChangedSince", 2048,
                    [](const std::string&, const std::string&, const std::string& file) {
                        std::string changed = file;
                        changed[changed.find("TPE1") + 11] ^= 0x20;  // another tagger's artist
                        return changed;
                    },
                    false},
        RestoreCase{"RewrittenThenCut", 0,
                    [](const std::string&, const std::string& newTag, const std::string&) { return newTag.substr(0, 100); },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RuleCase {
    const char* name;
    std::string tag;  // the tag region
    id3::ID3v2Changes changes;
    std::string seen;  // by TagLib
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

id3::ID3v2Changes change(std::optional<std::string> id3::ID3v2Changes::*field, std::string value) {
    id3::ID3v2Changes c;
    c.*field = std::move(value);
    return c;
}

std::string fieldsSeen(const std::string& title, const std::string& artist = "", const std::string& album = "",
                       const std::string& comment = "", const std::string& genre = "", const std::string& year = "") {
    return "title=" + title + "\nartist=" + artist + "\nalbum=" + album + "\ncomment=" + comment + "\ngenre=" + genre +
           "\ntrack=\nyear=" + year + "\n";
}

class ID3v2FieldRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(ID3v2FieldRuleTest, TagLibSeesTheFields) {
    if (std::string(REFERENCE_READER) == "") GTEST_SKIP() << "TagLib is there in the Linux build only";
    const RuleCase& c = GetParam();
    const id3::ID3v2Rewrite rewrite = id3::RewriteID3v2({c.tag.begin(), c.tag.end()}, c.changes);
    ASSERT_EQ(rewrite.refused, "");
    TempDir dir;
    dir.write("song.mp3", std::string(rewrite.image.begin(), rewrite.image.end()) + kAudio);
    EXPECT_EQ(tagLibFields(dir, dir.file("song.mp3")), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ID3v2FieldRuleTest,
    testing::Values(
        RuleCase{"MissingFramesAdded", tag(3, 0, frame23("TIT2", latin1("Only")) + std::string(100, '\0')),
                 [] {
                     id3::ID3v2Changes c = changes();
                     c.Album = "New Album";
                     return c;
                 }(),
                 fieldsSeen("\xC3\x9Cn\xC3\xAF \xE2\x98\x83 \xF0\x9F\x8E\xB5", "Mot\xC3\xB6rhead", "New Album",
                            "\xC3\x87omment \xE2\x9C\x93", "Trip-Hop", "1999")},
        RuleCase{"EmptyValueTakesTheFrameOut",
                 tag(4, 0, frame24("TIT2", latin1("Kept")) + frame24("TALB", latin1("Gone"))),
                 change(&id3::ID3v2Changes::Album, ""), fieldsSeen("Kept")},
        RuleCase{"DescribedCommentsAreNotTheComment",
                 tag(4, 0, frame24("COMM", comm("iTunNORM", " 0000044E")) + frame24("TIT2", latin1("T"))),
                 change(&id3::ID3v2Changes::Comment, "Mine"), fieldsSeen("T", "", "", "Mine")},
        RuleCase{"TheOtherVersionsYearFrameToo",
                 tag(3, 0, frame23("TDRC", latin1("1970")) + frame23("TIT2", latin1("T")) + frame23("TYER", latin1("1971"))),
                 change(&id3::ID3v2Changes::Year, "2001"), fieldsSeen("T", "", "", "", "", "2001")},
        RuleCase{"CompressedTitleReplaced",
                 tag(3, 0, frame23("TIT2", bigEndian32(4) + zlibbed(latin1("Old")), '\x80')),
                 change(&id3::ID3v2Changes::Title, "New"), fieldsSeen("New")}),
    [](const auto& info) { return std::string(info.param.name); });

// A tag with a footer has no padding; the footer repeats the header. TagLib 1.13 loses the
// last frame before a footer, so mutagen reads it.
TEST(ID3v2WriteTest, FooterKept) {
    const std::string bare = tag(4, 0x10, frame24("TIT2", latin1("Old")) + frame24("TPE1", latin1("Kept")));
    const std::string old = bare + "3DI" + bare.substr(3, 7);
    const id3::ID3v2Rewrite rewrite =
        id3::RewriteID3v2({old.begin(), old.end()}, change(&id3::ID3v2Changes::Title, "Longer"));
    ASSERT_EQ(rewrite.refused, "");
    EXPECT_FALSE(rewrite.inPlace);
    const std::string image(rewrite.image.begin(), rewrite.image.end());
    EXPECT_EQ(image.substr(image.size() - 10), "3DI" + image.substr(3, 7));
    TempDir dir;
    const std::string python = pythonWithMutagen(dir);
    if (python.empty()) GTEST_SKIP() << "python3 with mutagen is not here (the POSIX build runs it)";
    dir.write("song.mp3", image + kAudio);
    ASSERT_TRUE(runPython(python, dir, kMutagen, {dir.file("song.mp3"), dir.file("seen.txt")})) << dir.read("errors.txt");
    EXPECT_EQ(dir.read("seen.txt"), "version=2.4\nTIT2=Longer\nTPE1=Kept\nTALB=-\nTDRC=-\nCOMM=-\nTCON=-\n");
}

// 2.3 keeps the size of the padding in its extended header.
TEST(ID3v2WriteTest, ExtendedHeaderCountsThePadding) {
    const std::string ext = bigEndian32(6) + kNul + kNul + bigEndian32(50);
    const std::string old = tag(3, 0x40, ext + frame23("TIT2", latin1("Old")) + std::string(50, '\0'));
    const id3::ID3v2Rewrite rewrite = id3::RewriteID3v2({old.begin(), old.end()}, change(&id3::ID3v2Changes::Title, "Longer"));
    ASSERT_EQ(rewrite.refused, "");
    EXPECT_TRUE(rewrite.inPlace);
    const std::string image(rewrite.image.begin(), rewrite.image.end());
    EXPECT_EQ(image.substr(10, 10), bigEndian32(6) + kNul + kNul + bigEndian32(47));
    EXPECT_EQ(image.substr(20), frame23("TIT2", latin1("Longer")) + std::string(47, '\0'));
}

struct RefusedCase {
    const char* name;
    std::string tag;
    std::string reason;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class ID3v2RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ID3v2RefusedTest, LeftAloneWithAReason) {
    const RefusedCase& c = GetParam();
    const id3::ID3v2Rewrite rewrite = id3::RewriteID3v2({c.tag.begin(), c.tag.end()}, changes());
    EXPECT_EQ(rewrite.refused, c.reason);
    EXPECT_TRUE(rewrite.image.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ID3v2RefusedTest,
    testing::Values(
        RefusedCase{"UnsynchronisedAsAWhole", tag(3, 0x80, unsynchronised(frame23("TIT2", latin1("\xFF\xE0")))),
                    "the tag is unsynchronised as a whole"},
        RefusedCase{"V22Compressed", tag(2, 0x40, frame22("TT2", latin1("Zip"))), "the tag is compressed"},
        RefusedCase{"ChecksumOfTheFrames",
                    tag(3, 0x40, bigEndian32(10) + "\x80" + kNul + bigEndian32(0) + "\x12\x34\x56\x78" +
                                     frame23("TIT2", latin1("T"))),
                    "the tag's extended header holds a checksum"},
        RefusedCase{"EncryptedTitle", tag(3, 0, frame23("TIT2", "\x80" + latin1("secret"), 0x40)),
                    "a title frame is encrypted"},
        RefusedCase{"EncryptedComment", tag(4, 0, frame24("COMM", "\x80" + comm("", "secret"), 0x04)),
                    "a comment frame is encrypted"},
        RefusedCase{"FramesAfterZeros",
                    tag(3, 0, frame23("TIT2", latin1("T")) + std::string(20, '\0') + frame23("TPE1", latin1("Lost"))),
                    "the tag's frames cannot be followed to its end"},
        RefusedCase{"GarbageAfterTheFrames", tag(4, 0, frame24("TIT2", latin1("T")) + "garbage"),
                    "the tag's frames cannot be followed to its end"},
        RefusedCase{"UnknownFlags", tag(4, 0x08, frame24("TIT2", latin1("T"))),
                    "the tag has flags this program does not know"},
        RefusedCase{"PastTheEndOfTheFile", tag(4, 0, frame24("TIT2", latin1("Title"))).substr(0, 20),
                    "the tag runs past the end of the file"},
        RefusedCase{"NoTag", "TAG" + std::string(125, ' '), "the file has no ID3v2 tag of version 2.2, 2.3 or 2.4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
