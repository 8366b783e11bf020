// On 64-bit Windows a 32-bit installer writes into the registry's 32-bit view and finds the
// component in the 32-bit system directory: the launcher looks there first.
#ifdef _WIN32
#include "RegistryFixture.h"
#include "platform/Files.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace uninstalltest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUninstallParent = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void removeKey(REGSAM view) {
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallParent, 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
        return;
    RegDeleteTreeA(parent, "Brindlemoxel");
    RegCloseKey(parent);
}

void writeCommand(REGSAM view, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Module2::UninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS | view,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct ViewCase {
    const char* name;
    const char* in32;  // the command in the 32-bit view; empty: no key there
    const char* in64;
    const char* expected;
};

class UninstallKeyViewTest : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        removeKey(KEY_WOW64_32KEY);
        removeKey(KEY_WOW64_64KEY);
    }
};

TEST_P(UninstallKeyViewTest, ThirtyTwoBitViewFirst) {
    const ViewCase& c = GetParam();
    if (*c.in32) writeCommand(KEY_WOW64_32KEY, c.in32);
    if (*c.in64) writeCommand(KEY_WOW64_64KEY, c.in64);
    Module2::ReadUninstallString();
    EXPECT_EQ(Module2::UninstallCommand, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UninstallKeyViewTest,
    ::testing::Values(ViewCase{"Only32BitView", "C:\\x86\\unins000.exe", "", "C:\\x86\\unins000.exe"},
                      ViewCase{"Only64BitView", "", "C:\\x64\\unins000.exe", "C:\\x64\\unins000.exe"},
                      ViewCase{"Both", "C:\\x86\\unins000.exe", "C:\\x64\\unins000.exe", "C:\\x86\\unins000.exe"},
                      ViewCase{"Neither", "", "", "?WHERE?"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DirectoryCase {
    const char* name;
    bool in32, in64;
    bool expect32;
};

class ComponentDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {
protected:
    void SetUp() override {
        dir32 = Module2::SystemDirectory32();
        if (dir32.empty()) GTEST_SKIP() << "no 32-bit system directory here";
        dir64 = Module2::SystemDirectory();
        fs::create_directories(dir32);
        TearDown();
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir32.empty()) fs::remove(fs::path(dir32) / "msipcsv.exe", ec);
        if (!dir64.empty()) fs::remove(fs::path(dir64) / "msipcsv.exe", ec);
    }
    static void place(const std::string& dir) { std::ofstream(fs::path(dir) / "msipcsv.exe", std::ios::binary) << "MZ"; }
    std::string dir32, dir64;
};

TEST_P(ComponentDirectoryTest, ThirtyTwoBitDirectoryFirst) {
    const DirectoryCase& c = GetParam();
    if (c.in32) place(dir32);
    if (c.in64) place(dir64);
    const std::string dir = c.expect32 ? dir32 : dir64;
    EXPECT_EQ(Module2::ComponentCommand(), dir + "\\msipcsv.exe -uninstall -sid=707");
}

INSTANTIATE_TEST_SUITE_P(Cases, ComponentDirectoryTest,
                         ::testing::Values(DirectoryCase{"Only32Bit", true, false, true},
                                           DirectoryCase{"Only64Bit", false, true, false},
                                           DirectoryCase{"Both", true, true, true},
                                           DirectoryCase{"Neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace uninstalltest
#endif  // _WIN32
