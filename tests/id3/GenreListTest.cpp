#include "id3/modGenreList.h"

#include <gtest/gtest.h>

namespace {

TEST(GenreList, FilledInTableOrder) {
    id3::LoadGenreNames();
    const std::vector<std::string> list = id3::FillGenreList();
    ASSERT_EQ(list.size(), 115u);
    EXPECT_EQ(list.front(), "Blues");
    EXPECT_EQ(list.back(), "Folklore");
    EXPECT_EQ(list[17], "Rock");
    EXPECT_EQ(list[83], "Swing");
    EXPECT_EQ(list[84], "Bebob");  // one below the widespread extended list from here on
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

TEST_P(GenreAtPositionTest, NumberOfThePosition) {
    EXPECT_EQ(id3::GenreAtPosition(GetParam().position), GetParam().genre);
}

INSTANTIATE_TEST_SUITE_P(Positions, GenreAtPositionTest,
                         testing::Values(PositionCase{"First", 0, 0}, PositionCase{"Rock", 17, 17},
                                         PositionCase{"Swing", 83, 83}, PositionCase{"Bebob", 84, 84},
                                         PositionCase{"Last", 114, 114}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
