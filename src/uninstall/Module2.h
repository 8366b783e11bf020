#pragma once
// The start procedure of the uninstall program: the advertising component's uninstaller
// from the system directory first, then the product's own uninstall command.
#include "platform/Error.h"

#include <functional>
#include <string>

namespace Module2 {

// The uninstall command the product's installer stored in the registry.
extern std::string UninstallCommand;

inline constexpr const char* UninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brindlemoxel";
inline constexpr const char* UninstallValue = "UninstallString";
inline constexpr const char* UninstallDefault = "?WHERE?";
inline constexpr const char* ComponentProgram = "msipcsv.exe";
inline constexpr const char* ComponentArguments = " -uninstall -sid=707";

// The system directory without a trailing separator; empty when it cannot be had.
std::string SystemDirectory();
// The system directory of 32-bit programs on 64-bit Windows; empty where there is none.
std::string SystemDirectory32();
// The component's uninstaller with its arguments. The component is a 32-bit program: it is
// looked for in the 32-bit system directory first, then in the system directory.
std::string ComponentCommand();
// Sets UninstallCommand from the registry, or to "?WHERE?".
void ReadUninstallString();

using Starter = std::function<platform::Error(const std::string& commandLine, int showState)>;
using Reporter = std::function<void(const std::string& text)>;

// Starts the two programs in order and does not wait for them. A start that fails does not
// keep the second from being attempted; failures are reported together once both starts have
// been attempted. Gives the program's exit code: 1 when a start failed.
int Main(const Starter& start, const Reporter& report);

}  // namespace Module2
