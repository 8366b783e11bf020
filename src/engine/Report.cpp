#include "engine/Report.h"

#include <algorithm>

namespace engine {

std::string ProblemReport(const std::string& heading, const std::vector<std::string>& problems) {
    constexpr std::size_t kMaxLines = 20;
    std::string text = heading + "\n";
    const std::size_t shown = std::min(kMaxLines, problems.size());
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + problems[i];
    if (problems.size() > shown) text += "\n\n... and " + std::to_string(problems.size() - shown) + " more.";
    return text;
}

namespace {

std::string files(int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string ending(int notReached, bool report) {
    std::string text = notReached > 0 ? ", " + std::to_string(notReached) + " not reached" : std::string();
    return text + (report ? ": see the report" : ".");
}

}  // namespace

std::string RunSummary(int renamed, int left, int notReached, bool report) {
    std::string text = files(renamed) + " renamed";
    if (left > 0) text += ", " + std::to_string(left) + " left as " + (left == 1 ? "it was" : "they were");
    return text + ending(notReached, report);
}

std::string UndoSummary(int putBack, int notReached, bool report) {
    return files(putBack) + " put back" + ending(notReached, report);
}

}  // namespace engine
