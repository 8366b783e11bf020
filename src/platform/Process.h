#pragma once
// What a program without a window needs from the system: starting other programs from a
// command line, the system directory, its own name and arguments, and a message to the user.
#include "platform/Error.h"

#include <string>
#include <vector>

namespace platform {

// Window show states a started program is asked to use.
inline constexpr int kShowNormal = 1;     // normal, activated
inline constexpr int kShowMinimized = 2;  // minimized, activated
// Whether a started program learns its show state at all (not where there are no windows).
#ifdef _WIN32
inline constexpr bool kProgramsHaveShowStates = true;
#else
inline constexpr bool kProgramsHaveShowStates = false;
#endif

// Starts a program from a command line (the program first, then its arguments) and does not
// wait for it. Fails (53 and the like) when the program cannot be started. Windows hands the
// line to CreateProcess; elsewhere it is split as Windows splits it and run without a shell,
// and the show state, which has no meaning there, is ignored.
Error startProgram(const std::string& commandLine, int showState);
// Starts a program the same way and waits for it to end: for tests and tools.
Error runProgram(const std::string& commandLine, int& exitCode);

// A command line split into its words by the Windows rules (those of CommandLineToArgvW):
// the program is taken up to the first blank, or between quotes without any escapes; in the
// arguments, quotes group blanks, 2n backslashes before a quote give n and the quote groups,
// 2n+1 give n and a literal quote, and a doubled quote inside quotes gives a literal quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// As GetSystemDirectoryA: writes the system directory, without a trailing separator, into the
// buffer and gives its length; gives the size needed (with the zero) when it does not fit, and
// 0 on failure. Elsewhere the system directory is the directory of the running program.
unsigned getSystemDirectory(char* buffer, unsigned size);
// As GetSystemWow64DirectoryA: the system directory of 32-bit programs on 64-bit Windows,
// called the same way; 0 where there is no such directory (32-bit Windows, elsewhere).
unsigned getSystemWow64Directory(char* buffer, unsigned size);

// A program's path as the first word of a command line. Elsewhere than on Windows the
// "system directory" is wherever the program was installed, blanks and all, so it is quoted;
// Windows' own system directories are written as they are.
std::string commandLineProgram(const std::string& path);

// The running program's path, and its file name without the extension.
std::string executablePath();
std::string programName();

// The words after the program's name, as paths of this layer: the bytes themselves on POSIX,
// UTF-8 on Windows. argv is main's, after any framework took its own options out.
std::vector<std::string> programArguments(int argc, char* argv[]);

// The show state this process was started with, -1 when it was given none.
int startupShowState();

// A modal message with an OK button; where there are no windows, a line on standard error.
void showMessage(const std::string& caption, const std::string& text);

}  // namespace platform
