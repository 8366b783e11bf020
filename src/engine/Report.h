#pragma once
// The one message after GO or Undo that lists every file not handled as asked.
#include <string>
#include <vector>

namespace engine {

// How a summary ends when a report follows it; the window makes these words open it again.
inline constexpr const char* kSeeTheReport = "see the report";

// A heading, then every line: the window shows it scrollable, however long.
std::string ProblemReport(const std::string& heading, const std::vector<std::string>& problems);

// The status line after a run: "30 files renamed, 2 left as they were: see the report".
// notReached: files a cancelled or stopped run left in the list.
std::string RunSummary(int renamed, int left, int notReached, bool report);
// The same after an undo: "30 files put back, 12 not reached."
std::string UndoSummary(int putBack, int notReached, bool report);

}  // namespace engine
