// The user.DOSATTRIB codec. The binary values are what Samba's own NDR encoder produces
// for these fields; "after" is Samba's encoding of the same fields with the new word.
#ifndef _WIN32

#include "PosixSupport.h"
#include "platform/posix/DosAttrib.h"

#include <gtest/gtest.h>

#include <string>

namespace dosattrib = platform::dosattrib;
using posixtest::bytes;

namespace {

constexpr std::uint32_t kStored = 0x27;  // read-only, hidden, system, archive

struct PatchCase {
    const char* name;
    const char* before;
    std::uint32_t wordBefore;
    std::uint32_t bits;
    const char* after;
};
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

class DosAttribPatchTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(DosAttribPatchTest, ChangesOnlyTheAttributeWord) {
    const PatchCase& c = GetParam();
    EXPECT_EQ(dosattrib::parse(bytes(c.before)), c.wordBefore);
    const auto patched = dosattrib::withAttributes(bytes(c.before), kStored, c.bits);
    ASSERT_TRUE(patched);
    EXPECT_EQ(*patched, bytes(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosAttribPatchTest,
    ::testing::Values(
        PatchCase{"Version1PrefixGrows",
                  "307832000100010002000000070000000500000000000000060000000000000008070605040302011817161514131211", 0x2,
                  0x24,
                  "30783234000001000100000024000000070000000500000000000000060000000000000008070605040302011817161514131211"},
        PatchCase{"Version2",
                  "3078340002000200010000000400000000000000000000000000000000000000000000000807060504030201000000000000000009000000000000007800",
                  0x4, 0x0,
                  "3078300002000200010000000000000000000000000000000000000000000000000000000807060504030201000000000000000009000000000000007800"},
        PatchCase{"Version3PrefixShrinks",
                  "3078323000000300030000001100000020000000000000000000000000000000000000000000000008070605040302011817161514131211",
                  0x20, 0x06,
                  "30783600030003001100000006000000000000000000000000000000000000000000000008070605040302011817161514131211"},
        PatchCase{"Version3KeepsOtherBits",
                  "3078323032300000030003001100000020200000000000000000000000000000000000000000000008070605040302010000000000000000",
                  0x2020, 0x06,
                  "3078323030360000030003001100000006200000000000000000000000000000000000000000000008070605040302010000000000000000"},
        PatchCase{"Version3AttributeNotYetValid",
                  "00000300030000001000000000000000000000000000000000000000000000000000000008070605040302010000000000000000",
                  0x0, 0x02,
                  "30783200030003001100000002000000000000000000000000000000000000000000000008070605040302010000000000000000"},
        PatchCase{"Version4", "0000040004000000110000002200000028272625242322210807060504030201", 0x22, 0x21,
                  "0000040004000000110000002100000028272625242322210807060504030201"},
        PatchCase{"Version5", "000005000500000011000000260000000807060504030201", 0x26, 0x02,
                  "000005000500000011000000020000000807060504030201"},
        PatchCase{"TextWithNul", "3078323200", 0x22, 0x04, "30783400"},
        PatchCase{"TextWithoutNulStaysWithout", "307832", 0x2, 0x20, "30783230"},
        PatchCase{"TextKeepsOtherBits", "30783231303000", 0x2100, 0x01, "307832313031 00"},
        // Bits already as asked: the value stays to the byte, whatever its writer's form.
        PatchCase{"TextUnchangedWithoutNul", "30783232", 0x22, 0x22, "30783232"},
        PatchCase{"TextUnchangedUpperCase", "3058303232", 0x22, 0x22, "3058303232"},
        PatchCase{"Version1Unchanged",
                  "307832000100010002000000070000000500000000000000060000000000000008070605040302011817161514131211", 0x2,
                  0x2, "307832000100010002000000070000000500000000000000060000000000000008070605040302011817161514131211"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnknownCase {
    const char* name;
    const char* value;
};
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class DosAttribUnknownTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(DosAttribUnknownTest, IsNeitherReadNorRewritten) {
    const std::string value = bytes(GetParam().value);
    EXPECT_FALSE(dosattrib::parse(value));
    EXPECT_FALSE(dosattrib::withAttributes(value, kStored, 0x2));
}

INSTANTIATE_TEST_SUITE_P(Cases, DosAttribUnknownTest,
                         ::testing::Values(UnknownCase{"Empty", ""}, UnknownCase{"NotHex", "68656c6c6f00"},
                                           UnknownCase{"PrefixOnly", "307800"},
                                           UnknownCase{"UnknownVersion", "000009000900000011000000260000000807060504030201"},
                                           UnknownCase{"LevelDiffers", "000005000400000011000000260000000807060504030201"},
                                           UnknownCase{"Truncated", "0000050005000000110000002600"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DosAttribTextTest, FreshValueIsSambasTextForm) {
    EXPECT_EQ(dosattrib::textForm(0x27), std::string("0x27\0", 5));
    EXPECT_EQ(dosattrib::textForm(0x2), std::string("0x2\0", 4));
}

}  // namespace

#endif
