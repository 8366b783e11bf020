#pragma once
// Small pieces of new-name composition that need no file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// A running number as it goes into a name, appended to it: a blank in place of the sign for 0
// and above.
void AppendNumberText(std::string& name, std::int16_t number);
// Every occurrence, left to right, no overlaps, replaced text not rescanned, case-sensitive.
std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& with);
// At most maxCharacters characters as the undo log counts them, never cutting a UTF-8
// sequence in two.
std::string CutName(const std::string& name, std::size_t maxCharacters);
// A name that may become one directory entry: none of \ / : * ? " < > |, no control
// character, not "." or "..". Anything else could move a file out of its directory.
bool IsSafeFileName(const std::string& name);
// Tag text made fit for a name as taggers do it: "/" and "\" become "-", ":" becomes " -"
// before a blank ("Artist: Title") and "-" otherwise, ? * " < > | and control characters go;
// blanks at either end are trimmed after that.
std::string FitForFileName(const std::string& text);

}  // namespace engine
