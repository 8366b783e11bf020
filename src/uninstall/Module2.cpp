#include "uninstall/Module2.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "uninstall/Module1.h"
#include "uninstall/cRegistry.h"

#include <vector>

namespace Module2 {

std::string UninstallCommand;

namespace {

constexpr unsigned kSystemDirectoryBuffer = 260;

std::string FailureText(const std::string& commandLine, const platform::Error& error) {
    return "Could not start: " + commandLine + "\r" + "ERROR #" + std::to_string(error.number) +
           " : " + error.description;
}

}  // namespace

std::string SystemDirectory() {
    char buffer[kSystemDirectoryBuffer] = {};
    if (Module1::GetSystemDirectoryA(buffer, kSystemDirectoryBuffer) == 0) return {};
    return std::string(buffer);  // up to the first zero
}

std::string SystemDirectory32() {
    char buffer[kSystemDirectoryBuffer] = {};
    const unsigned n = Module1::GetSystemWow64DirectoryA(buffer, kSystemDirectoryBuffer);
    if (n == 0 || n >= kSystemDirectoryBuffer) return {};
    return std::string(buffer);
}

std::string ComponentCommand() {
    std::string program;
    if (const std::string dir32 = SystemDirectory32(); !dir32.empty()) {
        program = dir32 + platform::kSeparator + ComponentProgram;
        if (!platform::fileExists(program)) program.clear();
    }
    if (program.empty()) program = SystemDirectory() + platform::kSeparator + ComponentProgram;
    return platform::commandLineProgram(program) + ComponentArguments;
}

void ReadUninstallString() {
    cRegistry registry;
    registry.ClassKey(Module1::HKEY_LOCAL_MACHINE);
    registry.SectionKey(UninstallKey);
    registry.ValueKey(UninstallValue);
    registry.Default(UninstallDefault);
    // A 32-bit installer writes into the registry's 32-bit view: that key is read first.
    registry.View(Module1::KEY_WOW64_32KEY);
    if (!registry.KeyExists()) registry.View(Module1::KEY_WOW64_64KEY);
    UninstallCommand = registry.Value();
}

int Main(const Starter& start, const Reporter& report) {
    std::vector<std::string> failures;

    const std::string first = ComponentCommand();
    if (platform::Error e = start(first, platform::kShowMinimized)) failures.push_back(FailureText(first, e));

    // Read only now: the first program has been started already.
    ReadUninstallString();
    if (platform::Error e = start(UninstallCommand, platform::kShowNormal))
        failures.push_back(FailureText(UninstallCommand, e));

    // Reported only after the last start, so no box holds the product's uninstaller back.
    if (failures.empty()) return 0;
    std::string text = failures[0];
    for (std::size_t i = 1; i < failures.size(); ++i) text += "\r\r" + failures[i];
    report(text);
    return 1;
}

}  // namespace Module2
