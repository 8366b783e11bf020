#include "RegistryFixture.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/Record.h"
#include "uninstall/cRegistry.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace uninstalltest {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
std::string firstCommand() { return Module2::SystemDirectory() + "\\msipcsv.exe -uninstall -sid=707"; }
#else
// The system directory is wherever the program lies, blanks and all.
std::string firstCommand() { return "\"" + Module2::SystemDirectory() + "/msipcsv.exe\" -uninstall -sid=707"; }
#endif

class LauncherFixture : public RegistryFixture {
protected:
    void cleanUp() override {
        RegistryFixture::cleanUp();
        platform::regDeleteTree(Module1::HKEY_LOCAL_MACHINE, Module2::UninstallKey);
    }
    static void setUninstallString(const std::string& name, const std::string& text) {
        put(Module1::HKEY_LOCAL_MACHINE, Module2::UninstallKey, name, text);
    }
};

// --- the start procedure, with the starts recorded instead of made ---------------------------

struct Start {
    std::string commandLine;
    int showState;
    bool operator==(const Start&) const = default;
};

struct Recorded {
    std::vector<Start> starts;
    std::vector<std::string> reports;
    int exitCode = -1;
};

Recorded runMain(const std::vector<int>& failures, std::function<void()> afterFirst = {}) {
    Recorded r;
    r.exitCode = Module2::Main(
        [&](const std::string& line, int show) {
            r.starts.push_back({line, show});
            if (r.starts.size() == 1 && afterFirst) afterFirst();
            const int number = failures.at(r.starts.size() - 1);
            return number ? platform::makeError(number) : platform::Error{};
        },
        [&](const std::string& text) {
            // The report comes after the last start was attempted.
            EXPECT_EQ(r.starts.size(), 2u);
            r.reports.push_back(text);
        });
    return r;
}

TEST(SystemDirectoryTest, IsAnExistingDirectoryWithoutTrailingSeparator) {
    const std::string dir = Module2::SystemDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), platform::kSeparator);
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

struct RegistryCase {
    const char* name;
    const char* valueName;  // empty: the key is not there
    std::string text;
    std::string expectedSecond;
};

class LauncherRegistryTest : public LauncherFixture,
                             public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(LauncherRegistryTest, StartsTheComponentThenTheStoredCommand) {
    const RegistryCase& c = GetParam();
    if (*c.valueName) setUninstallString(c.valueName, c.text);
    const Recorded r = runMain({0, 0});
    EXPECT_EQ(r.starts, (std::vector<Start>{{firstCommand(), 2}, {c.expectedSecond, 1}}));
    EXPECT_TRUE(r.reports.empty());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Module2::UninstallCommand, c.expectedSecond);
}

const std::string kCommand = R"("C:\Program Files\Brindlemoxel\unins000.exe" /LOG="a b.txt")";

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherRegistryTest,
    ::testing::Values(
        RegistryCase{"ValueTextUnchanged", "UninstallString", kCommand, kCommand},
        RegistryCase{"KeyMissing", "", "", "?WHERE?"},
        RegistryCase{"OtherValueOnly", "DisplayName", "Brindlemoxel", "?WHERE?"},
        RegistryCase{"NameInOtherCase", "uninstallstring", kCommand, "?WHERE?"},
        RegistryCase{"CommandOver254Characters", "UninstallString", std::string(255, 'c'),
                     "?WHERE?"}),
    [](const auto& info) { return std::string(info.param.name); });

// The README tells how to register the uninstall command in our own store by hand.
TEST_F(LauncherFixture, ReadmeExampleOfTheStoreWorksAsWritten) {
    if (platform::registryStoreFile().empty()) GTEST_SKIP() << "the system's registry is used here";
    std::ifstream readme(SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    // The indented block that names the value.
    std::string line, block, example;
    bool inBlock = false;
    while (example.empty() && std::getline(readme, line)) {
        if (line == "  ```") {
            if (inBlock && block.find("UninstallString") != std::string::npos) example = block;
            inBlock = !inBlock;
            block.clear();
        } else if (inBlock) {
            block += line.substr(std::min<std::size_t>(2, line.size())) + "\n";
        }
    }
    ASSERT_FALSE(example.empty());
    store.write("registry.txt", example);
    Module2::ReadUninstallString();
    EXPECT_EQ(Module2::UninstallCommand, "/opt/brindlemoxel/uninstall-brindlemoxel.sh --all");
}

TEST_F(LauncherFixture, RegistryIsReadAfterTheFirstStart) {
    setUninstallString("UninstallString", "before");
    const Recorded r = runMain({0, 0}, [] { setUninstallString("UninstallString", "after"); });
    ASSERT_EQ(r.starts.size(), 2u);
    EXPECT_EQ(r.starts[1].commandLine, "after");
}

struct FailureCase {
    const char* name;
    std::vector<int> failures;
    std::vector<std::string> reports;  // "%1" stands for the first command
};

class LauncherFailureTest : public LauncherFixture,
                            public ::testing::WithParamInterface<FailureCase> {};

// A failed start does not end the program: the product's own uninstaller is still started,
// and one report follows the last start.
TEST_P(LauncherFailureTest, GoesOnAndReportsAtTheEnd) {
    setUninstallString("UninstallString", "unins000.exe /x");
    const Recorded r = runMain(GetParam().failures);
    EXPECT_EQ(r.starts, (std::vector<Start>{{firstCommand(), 2}, {"unins000.exe /x", 1}}));
    std::vector<std::string> expected;
    for (std::string text : GetParam().reports) {
        if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, firstCommand());
        expected.push_back(text);
    }
    EXPECT_EQ(r.reports, expected);
    EXPECT_EQ(r.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherFailureTest,
    ::testing::Values(
        FailureCase{"FirstFails", {53, 0}, {"Could not start: %1\rERROR #53 : File not found"}},
        FailureCase{"SecondFails",
                    {0, 53},
                    {"Could not start: unins000.exe /x\rERROR #53 : File not found"}},
        FailureCase{"BothFail",
                    {53, 75},
                    {"Could not start: %1\rERROR #53 : File not found\r\r"
                     "Could not start: unins000.exe /x\rERROR #75 : Path/File access error"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the real program, starting copies of the recorder ---------------------------------------

class RealLauncherTest : public LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        const fs::path here = fs::path(platform::executablePath()).parent_path();
        // Installed in a directory with a blank in its name.
        launcher = work.mkdir("Brindle moxel") / ("uninstall" EXE_SUFFIX);
        fs::copy_file(here / ("uninstall" EXE_SUFFIX), launcher);
        recorder = here / ("uninstall_recorder" EXE_SUFFIX);
        // The system directory is fixed (Windows) or the running program's own directory.
        const std::string own = Module2::SystemDirectory();
        systemDir = own == here.string() ? launcher.parent_path() : fs::path(own);
        component = systemDir / "msipcsv.exe";
        std::error_code ec;
        fs::remove(component, ec);  // left by a run that was cut short
        records = work.mkdir("records");
        setEnvironment("BRINDLEMOXEL_RECORD_DIR", records.string());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(component, ec);
        LauncherFixture::TearDown();
    }

    void placeComponent() { fs::copy_file(recorder, component); }
    std::string placeSecond() {
        const fs::path second = work.path() / ("second recorder" EXE_SUFFIX);
        fs::copy_file(recorder, second);
        return "\"" + second.string() + "\" /x \"two words\" tail";
    }
    int runLauncher() {
        int exitCode = -1;
        const platform::Error e = platform::runProgram("\"" + launcher.string() + "\"", exitCode);
        EXPECT_FALSE(e) << e.description;
        return exitCode;
    }
    std::string record(const std::string& name) { return testsupport::awaitRecord(records / (name + ".txt")); }
    static std::string show(int state) {
        return "show " + std::to_string(platform::kProgramsHaveShowStates ? state : -1) + "\n";
    }

    testsupport::TempDir work;
    fs::path launcher, recorder, systemDir, component, records;
};

TEST_F(RealLauncherTest, StartsBothWithTheirArgumentsAndShowStates) {
    placeComponent();
    setUninstallString("UninstallString", placeSecond());
    EXPECT_EQ(runLauncher(), 0);
    EXPECT_EQ(record("msipcsv"), show(2) + "arg -uninstall\narg -sid=707\n");
    EXPECT_EQ(record("second recorder"), show(1) + "arg /x\narg two words\narg tail\n");
}

TEST_F(RealLauncherTest, SecondIsStartedWithoutTheComponent) {
    setUninstallString("UninstallString", placeSecond());
    EXPECT_EQ(runLauncher(), 1);
    EXPECT_EQ(record("second recorder"), show(1) + "arg /x\narg two words\narg tail\n");
    EXPECT_FALSE(fs::exists(records / "msipcsv.txt"));
}

TEST_F(RealLauncherTest, WithoutTheValueOnlyTheComponentStarts) {
    placeComponent();
    EXPECT_EQ(runLauncher(), 1);  // "?WHERE?" cannot be started
    EXPECT_EQ(record("msipcsv"), show(2) + "arg -uninstall\narg -sid=707\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(records), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace uninstalltest
