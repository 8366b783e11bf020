#pragma once
// mutagen, a tag reader nobody here wrote, run through the system's Python.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace id3test {

inline std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The interpreter that has mutagen: the distribution's first, as python3-mutagen goes there.
// Empty where there is none, and always under Wine, where every program started costs seconds.
inline std::string pythonWithMutagen(const testsupport::TempDir& dir) {
    if (platform::kSeparator == '\\') return {};
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c \"import mutagen.mp3\" > " +
                                  quoted(dir.file("probe.txt")) + " 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return {};
}

// Runs the script (written into dir as script.py) with the arguments; its output and errors
// go to dir's errors.txt. True when it ended well.
inline bool runPython(const std::string& python, const testsupport::TempDir& dir, const std::string& script,
                      std::initializer_list<std::string> arguments) {
    dir.write("script.py", script);
    std::string command = python + " " + quoted(dir.file("script.py"));
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " > " + quoted(dir.file("errors.txt")) + " 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace id3test
