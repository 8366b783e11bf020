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

}  // namespace engine
