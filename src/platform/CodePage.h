#pragma once
// Text conversions at the edges: tag text in the ANSI code page, names in the undo log.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Tag bytes (Windows-1252 on POSIX, CP_ACP on Windows) to UTF-8.
std::string ansiToUtf8(std::string_view ansi);
// UTF-8 to tag bytes; a character the code page cannot hold becomes '?'.
std::string utf8ToAnsi(std::string_view utf8);

// A file name as it is stored in the undo log. POSIX keeps the name's own bytes; Windows
// converts strictly to CP_ACP and fails for a name the code page cannot hold.
bool fileNameToLog(const std::string& name, std::string& logText);
// The same as a view: of the name itself where the log keeps its bytes, else of `converted`,
// which then holds the conversion.
bool fileNameLogForm(const std::string& name, std::string& converted, std::string_view& logText);
std::string fileNameFromLog(const std::string& logText);
// The same at the end of `to`, in its own room: a path built again and again allocates once.
void appendFileNameFromLog(const std::string& logText, std::string& to);
// True where fileNameToLog never fails (POSIX): no name needs keeping beside its log form.
bool logKeepsEveryName();

// Names are measured in characters as the undo log holds them: a byte each on POSIX, where
// the log keeps the name's bytes; on Windows one per character of the ANSI form, whatever
// its UTF-8 bytes.
std::size_t nameLength(const std::string& name);
// The byte offset in name after its first `characters` characters (its size when shorter).
std::size_t namePrefix(const std::string& name, std::size_t characters);

}  // namespace platform
