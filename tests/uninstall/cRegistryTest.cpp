#include "RegistryFixture.h"
#include "uninstall/cRegistry.h"

#include <filesystem>

namespace uninstalltest {
namespace {

const std::string k254(254, 'x');
const std::string k255(255, 'y');
const std::string kQuoted = "\"C:\\Program Files\\Brindlemoxel\\unins000.exe\" /SILENT \"a b\"";

cRegistry at(std::int32_t root, const std::string& key, const std::string& value) {
    cRegistry r;
    r.ClassKey(root);
    r.SectionKey(key);
    r.ValueKey(value);
    return r;
}
cRegistry test(const std::string& subKey, const std::string& value = {}) {
    return at(Module1::HKEY_CURRENT_USER, std::string(kTestKey) + "\\" + subKey, value);
}

// Values are written in the order of their names: the registry on Windows lists them in the
// order written, Wine's sorted by name; a test of "nothing after" needs both to agree.
class cRegistryTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        put("Read", "Alpha", "first");
        put("Read", "Beta", "");
        put("Read", "Command", kQuoted);
        put("Read", "Gamma", k254);
        put("Long", "A_before", "ok");
        put("Long", "B_long", k255);
        put("Long", "C_after", "hidden");
        put("Names", "A", "1");
        put("Names", std::string(255, 'B'), "2");
        put("Names", "C", "3");
        makeKey("Empty");
    }
};

struct ReadCase {
    const char* name;
    const char* key;  // below the test key
    const char* value;
    bool setDefault;
    std::string expected;
};

class ReadValueTest : public cRegistryTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadValueTest, GivesTheStoredTextOrTheDefault) {
    const ReadCase& c = GetParam();
    cRegistry r = test(c.key, c.value);
    if (c.setDefault) r.Default("?WHERE?");
    EXPECT_EQ(r.Value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadValueTest,
    ::testing::Values(
        ReadCase{"Found", "Read", "Alpha", true, "first"},
        ReadCase{"EmptyData", "Read", "Beta", true, ""},
        ReadCase{"QuotesAndArgumentsKept", "Read", "Command", true, kQuoted},
        ReadCase{"Exactly254Characters", "Read", "Gamma", true, k254},
        ReadCase{"KeyPathInOtherCase", "READ", "Alpha", true, "first"},
        ReadCase{"ValueNameInOtherCase", "Read", "alpha", true, "?WHERE?"},
        ReadCase{"MissingValue", "Read", "Delta", true, "?WHERE?"},
        ReadCase{"MissingKey", "Nope", "Alpha", true, "?WHERE?"},
        ReadCase{"MissingKeyDefaultNeverSet", "Nope", "Alpha", false, ""},
        ReadCase{"BeforeTooLongData", "Long", "A_before", true, "ok"},
        ReadCase{"TooLongData", "Long", "B_long", true, "?WHERE?"},
        ReadCase{"AfterTooLongData", "Long", "C_after", true, "?WHERE?"},
        ReadCase{"AfterTooLongName", "Names", "C", true, "?WHERE?"}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    std::string text;
};

class WriteValueTest : public cRegistryTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteValueTest, ReadsBackWhatWasWritten) {
    cRegistry r = test("Written\\Deeper", "Setting");
    r.Default("dflt");
    const ErrObject err = r.Value(GetParam().text);
    EXPECT_EQ(err.Number, 0) << err.Description;
    EXPECT_EQ(r.Value(), GetParam().text);
    // The write changes none of the object's fields.
    EXPECT_EQ(r.ClassKey(), Module1::HKEY_CURRENT_USER);
    EXPECT_EQ(r.SectionKey(), "Software\\BrindlemoxelTest\\Written\\Deeper");
    EXPECT_EQ(r.ValueKey(), "Setting");
    EXPECT_EQ(r.Default(), "dflt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteValueTest,
    ::testing::Values(WriteCase{"Plain", "C:\\Program Files\\Brindlemoxel\\uninstall.exe"},
                      WriteCase{"Empty", ""},
                      WriteCase{"TabsNewlinesPercent", "a\tb\nc%41d\r"},
                      WriteCase{"Exactly254Characters", std::string(254, 'w')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cRegistryTest, WriteReplacesTheValueAndKeepsTheOthers) {
    cRegistry r = test("Read", "Alpha");
    ASSERT_EQ(r.Value("second").Number, 0);
    EXPECT_EQ(r.Value(), "second");
    EXPECT_EQ(test("Read", "Command").Value(), kQuoted);
}

struct FailedWriteCase {
    const char* name;
    std::int32_t root;
    const char* key;
    const char* description;
};

class FailedWriteTest : public cRegistryTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// A key path that starts with "\" cannot be created, and no root 0 exists.
TEST_P(FailedWriteTest, RaisesError26001) {
    const FailedWriteCase& c = GetParam();
    cRegistry r = at(c.root, c.key, "UninstallString");
    const ErrObject err = r.Value("C:\\x.exe");
    EXPECT_EQ(err.Number, 26001);
    EXPECT_EQ(err.Source, "uninstall_tests.cRegistry");
    EXPECT_EQ(err.Description, c.description);
    EXPECT_FALSE(r.KeyExists());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(
        FailedWriteCase{"LocalMachine", Module1::HKEY_LOCAL_MACHINE, "\\Software\\BrindlemoxelTest",
                        "Failed To Set registry value Key: '-2147483646',Section: "
                        "'\\Software\\BrindlemoxelTest',Key: 'UninstallString' to value: "
                        "'C:\\x.exe'"},
        FailedWriteCase{"NoRoot", 0, "Software\\BrindlemoxelTest",
                        "Failed To Set registry value Key: '0',Section: "
                        "'Software\\BrindlemoxelTest',Key: 'UninstallString' to value: "
                        "'C:\\x.exe'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeErrorTextTest, NumberDescriptionAndTheAdvice) {
    EXPECT_EQ(RuntimeErrorText(7, "Out of memory"),
              "ERROR #7 : Out of memory\rPlease Exit and try again.");
}

TEST_F(cRegistryTest, KeyExists) {
    EXPECT_TRUE(test("Read").KeyExists());
    EXPECT_TRUE(test("empty").KeyExists());
    EXPECT_FALSE(test("Nope").KeyExists());
    EXPECT_FALSE(test("Read\\Nope").KeyExists());
}

TEST_F(cRegistryTest, CreateKeyOnAnExistingKeyLeavesItUnchanged) {
    cRegistry r = test("Read");
    EXPECT_TRUE(r.CreateKey());
    std::vector<cRegistry::NamedValue> values;
    std::int16_t count = 0;
    r.EnumerateValues(values, count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(values[0].Name, "Alpha");
    EXPECT_EQ(values[0].Data, "first");
    EXPECT_EQ(values[3].Name, "Gamma");
    EXPECT_EQ(values[3].Data, k254);
}

TEST_F(cRegistryTest, CreateKeyMakesTheWholePath) {
    EXPECT_TRUE(test("New\\Deeper\\Key").CreateKey());
    EXPECT_TRUE(test("New\\Deeper\\Key").KeyExists());
    EXPECT_TRUE(test("New").KeyExists());
    EXPECT_FALSE(at(Module1::HKEY_CURRENT_USER, "\\Leading", "").CreateKey());
    EXPECT_FALSE(at(0, "Software\\BrindlemoxelTest", "").CreateKey());
}

// ".." is a key name like any other: it stays below the test key, and the store does not
// grow files outside its own.
TEST_F(cRegistryTest, DotDotIsAnOrdinaryKeyName) {
    cRegistry r = test("..\\..\\Escape", "Name");
    ASSERT_EQ(r.Value("inside").Number, 0);
    EXPECT_EQ(r.Value(), "inside");
    EXPECT_FALSE(at(Module1::HKEY_CURRENT_USER, "Software\\Escape", "").KeyExists());
    EXPECT_FALSE(at(Module1::HKEY_CURRENT_USER, "Escape", "").KeyExists());
    std::vector<std::string> sections;
    std::int16_t count = 0;
    test("..").EnumerateSections(sections, count);
    EXPECT_EQ(sections, (std::vector<std::string>{".."}));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store.path()))
        EXPECT_EQ(entry.path().filename(), "registry.txt");
}

struct EnumerateValuesCase {
    const char* name;
    const char* key;
    std::vector<std::pair<std::string, std::string>> expected;
};

class EnumerateValuesTest : public cRegistryTest,
                            public ::testing::WithParamInterface<EnumerateValuesCase> {};

TEST_P(EnumerateValuesTest, ListsNamesAndDataUpToTheFirstFailure) {
    std::vector<cRegistry::NamedValue> values{{"stale", "stale"}};
    std::int16_t count = 99;
    test(GetParam().key).EnumerateValues(values, count);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& v : values) got.emplace_back(v.Name, v.Data);
    EXPECT_EQ(got, GetParam().expected);
    EXPECT_EQ(count, static_cast<std::int16_t>(GetParam().expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnumerateValuesTest,
    ::testing::Values(
        EnumerateValuesCase{"AllValues", "Read",
                            {{"Alpha", "first"}, {"Beta", ""}, {"Command", kQuoted},
                             {"Gamma", k254}}},
        EnumerateValuesCase{"StopsAtTooLongData", "Long", {{"A_before", "ok"}}},
        EnumerateValuesCase{"StopsAtTooLongName", "Names", {{"A", "1"}}},
        EnumerateValuesCase{"KeyWithoutValues", "Empty", {}},
        EnumerateValuesCase{"MissingKey", "Nope", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnumerateSectionsCase {
    const char* name;
    const char* key;
    std::vector<std::string> expected;
};

class EnumerateSectionsTest : public cRegistryTest,
                              public ::testing::WithParamInterface<EnumerateSectionsCase> {
protected:
    void SetUp() override {
        cRegistryTest::SetUp();
        makeKey("Tree\\beta");
        makeKey("Tree\\Gamma\\Inner");
        makeKey("Tree\\Alpha");
    }
};

TEST_P(EnumerateSectionsTest, ListsTheSubkeysSortedByName) {
    std::vector<std::string> sections{"stale"};
    std::int16_t count = 99;
    test(GetParam().key).EnumerateSections(sections, count);
    EXPECT_EQ(sections, GetParam().expected);
    EXPECT_EQ(count, static_cast<std::int16_t>(GetParam().expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnumerateSectionsTest,
    ::testing::Values(EnumerateSectionsCase{"Subkeys", "Tree", {"Alpha", "beta", "Gamma"}},
                      EnumerateSectionsCase{"OneLevelOnly", "Tree\\Gamma", {"Inner"}},
                      EnumerateSectionsCase{"KeyWithoutSubkeys", "Empty", {}},
                      EnumerateSectionsCase{"MissingKey", "Nope", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only where our own store stands behind the calls: a store file it cannot read is never
// replaced, so nothing in it is lost.
TEST_F(cRegistryTest, UnreadableStoreIsLeftAlone) {
    const std::string file = platform::registryStoreFile();
    if (file.empty()) GTEST_SKIP() << "the system's registry is used here";
    ASSERT_EQ(file, store.file("registry.txt"));
    const std::string foreign = "not a registry store\n";
    store.write("registry.txt", foreign);
    EXPECT_EQ(test("Read", "Alpha").Value(), "");
    EXPECT_EQ(test("Read", "Alpha").Value("new").Number, 26001);
    EXPECT_FALSE(test("Other").CreateKey());
    EXPECT_EQ(store.snapshot(), (std::map<std::string, std::string>{{"registry.txt", foreign}}));
}

}  // namespace
}  // namespace uninstalltest
