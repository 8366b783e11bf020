#pragma once
// The one message after GO or Undo that lists every file not handled as asked.
#include <string>
#include <vector>

namespace engine {

// A heading, then at most 20 lines, then how many more there were.
std::string ProblemReport(const std::string& heading, const std::vector<std::string>& problems);

}  // namespace engine
