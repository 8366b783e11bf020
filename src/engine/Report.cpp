#include "engine/Report.h"

namespace engine {

std::string ProblemReport(const std::string& heading, const std::vector<std::string>& problems) {
    std::size_t size = heading.size() + 1;
    for (const std::string& line : problems) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    text.append(heading).append("\n");
    for (const std::string& line : problems) text.append("\n").append(line);
    return text;
}

namespace {

std::string files(int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string ending(int notReached, bool report) {
    std::string text = notReached > 0 ? ", " + std::to_string(notReached) + " not reached" : std::string();
    return text + (report ? std::string(": ") + kSeeTheReport : std::string("."));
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
