#include "Mutagen.h"
#include "id3/modGenreList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

namespace {

using id3test::pythonWithMutagen;
using id3test::runPython;
using testsupport::TempDir;

TEST(GenreList, FilledInTableOrder) {
    id3::LoadGenreNames();
    const std::vector<std::string> list = id3::FillGenreList();
    ASSERT_EQ(list.size(), 115u);
    EXPECT_EQ(list.front(), "Blues");
    EXPECT_EQ(list.back(), "Folklore");
    EXPECT_EQ(list[17], "Rock");
    EXPECT_EQ(list[83], "Swing");
    EXPECT_EQ(list[84], "Bebob");
    EXPECT_EQ(list[78], "Rock&Roll");
    EXPECT_EQ(list[51], "Techno-Industrial");
    EXPECT_EQ(list, id3::GenreNames());
}

struct PositionCase {
    const char* name;
    friend void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }
    int position;
    std::uint8_t genre;
};

class GenreAtPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(GenreAtPositionTest, StandardNumberOfThePosition) {
    EXPECT_EQ(id3::GenreAtPosition(GetParam().position), GetParam().genre);
}

// 84, Fast Fusion, is not offered: the numbers skip it.
INSTANTIATE_TEST_SUITE_P(Positions, GenreAtPositionTest,
                         testing::Values(PositionCase{"First", 0, 0}, PositionCase{"Rock", 17, 17},
                                         PositionCase{"Swing", 83, 83}, PositionCase{"Bebob", 84, 85},
                                         PositionCase{"Latin", 85, 86}, PositionCase{"Samba", 113, 114},
                                         PositionCase{"Last", 114, 115}, PositionCase{"PastTheEnd", 115, 0},
                                         PositionCase{"Negative", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names of this list that the other list spells differently beyond spaces and letter case.
const std::map<std::string, std::string> kSpellings = {
    {"Raggae", "Reggae"},          {"Games", "Game"},        {"AlternRock", "Alt. Rock"},
    {"Electronics", "Electronic"}, {"Gangsta", "Gangsta Rap"}, {"Psychadelic", "Psychedelic"},
    {"Folk/Rock", "Folk-Rock"},    {"Bebob", "Bebop"},
};

std::string comparable(const std::string& name) {
    std::string out;
    for (const char c : name)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every name offered is written as the number an independent genre list gives that name.
TEST(GenreList, NumbersAgreeWithAnIndependentList) {
    TempDir dir;
    const std::string python = pythonWithMutagen(dir);
    if (python.empty()) GTEST_SKIP() << "python3 with mutagen is not here (the POSIX build runs it)";
    ASSERT_TRUE(runPython(python, dir,
                          "import sys\nfrom mutagen.id3 import TCON\n"
                          "open(sys.argv[1], 'w').write('\\n'.join(TCON.GENRES) + '\\n')\n",
                          {dir.file("genres.txt")}))
        << dir.read("errors.txt");
    std::vector<std::string> standard;
    std::istringstream lines(dir.read("genres.txt"));
    for (std::string line; std::getline(lines, line);) standard.push_back(line);
    ASSERT_GT(standard.size(), 115u);

    const std::vector<std::string> names = id3::FillGenreList();
    ASSERT_EQ(names.size(), 115u);
    for (int position = 0; position < 115; ++position) {
        const std::string& name = names[static_cast<std::size_t>(position)];
        const auto variant = kSpellings.find(name);
        const std::string expected = variant == kSpellings.end() ? name : variant->second;
        const std::uint8_t number = id3::GenreAtPosition(position);
        EXPECT_EQ(comparable(standard[number]), comparable(expected))
            << name << " at position " << position << " is written as " << int(number);
    }
}

}  // namespace
