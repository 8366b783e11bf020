#include "platform/Process.h"

namespace platform {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && blank(line[i])) ++i;
    if (i == n) return words;

    // The program: backslashes are path separators here, never escapes.
    std::string program;
    if (line[i] == '"') {
        for (++i; i < n && line[i] != '"'; ++i) program += line[i];
        if (i < n) ++i;
    } else {
        for (; i < n && !blank(line[i]); ++i) program += line[i];
    }
    words.push_back(std::move(program));

    for (;;) {
        while (i < n && blank(line[i])) ++i;
        if (i == n) return words;
        std::string word;
        int quotes = 0;  // 1 inside a quoted part; runs of quotes count up to 3
        while (i < n && !(blank(line[i]) && quotes == 0)) {
            if (line[i] == '\\') {
                std::size_t count = 0;
                for (; i < n && line[i] == '\\'; ++i) ++count;
                if (i < n && line[i] == '"') {
                    word.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(count, '\\');
                }
            } else if (line[i] == '"') {
                ++quotes;
                for (++i; i < n && line[i] == '"'; ++i) {
                    if (++quotes == 3) {
                        word += '"';
                        quotes = 0;
                    }
                }
                if (quotes == 2) quotes = 0;
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

}  // namespace platform
