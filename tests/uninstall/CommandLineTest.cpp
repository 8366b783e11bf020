#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsWindowsDoes) {
    EXPECT_EQ(platform::splitCommandLine(GetParam().line), GetParam().words);
}

// Expected words as CommandLineToArgvW gives them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"Plain", "prog a b", {"prog", "a", "b"}},
        SplitCase{"RunsOfBlanksAndTabs", "prog \t a   b ", {"prog", "a", "b"}},
        SplitCase{"LeadingBlanksPassedOver", "  prog a", {"prog", "a"}},
        SplitCase{"QuotedProgramWithSpaces",
                  R"("C:\Program Files\X\unins000.exe" /SILENT)",
                  {R"(C:\Program Files\X\unins000.exe)", "/SILENT"}},
        SplitCase{"BackslashQuoteInProgramIsLiteral", R"(C:\a\"b c)", {R"(C:\a\"b)", "c"}},
        SplitCase{"TextAfterQuotedProgramStartsAnArgument", R"("a b"c d)", {"a b", "c", "d"}},
        SplitCase{"QuotedArgument", R"(p "two words" x)", {"p", "two words", "x"}},
        SplitCase{"QuotesInsideAWord", R"(p a"b c"d)", {"p", "ab cd"}},
        SplitCase{"EvenBackslashesBeforeQuote", R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
        SplitCase{"OddBackslashesBeforeQuote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
        SplitCase{"BackslashesElsewhereLiteral", R"(p a\\b\\\\c)", {"p", R"(a\\b\\\\c)"}},
        SplitCase{"QuotedDirectoryWithTrailingBackslash", R"(p "C:\dir\\")", {"p", R"(C:\dir\)"}},
        SplitCase{"DoubledQuoteInsideQuotes", R"(p "a""b" c)", {"p", R"(a"b c)"}},
        SplitCase{"TripledQuote", R"(p a"""b c)", {"p", R"(a"b)", "c"}},
        SplitCase{"EscapedQuoteThenQuotedPart", R"(p \""a b")", {"p", R"("a b)"}},
        SplitCase{"EmptyQuotedArgument", R"(p "" x)", {"p", "", "x"}},
        SplitCase{"UnterminatedQuote", R"(p "a b)", {"p", "a b"}},
        SplitCase{"NotAProgramName", "?WHERE?", {"?WHERE?"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"BlanksOnly", " \t ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
