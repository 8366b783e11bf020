#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

struct Argv {
    std::vector<std::string> words;
    std::vector<char*> pointers;

    explicit Argv(const std::string& commandLine) : words(splitCommandLine(commandLine)) {
        for (std::string& w : words) pointers.push_back(w.data());
        pointers.push_back(nullptr);
    }
    bool empty() const { return words.empty() || words[0].empty(); }
};

pid_t waitFor(pid_t pid, int& status) {
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

// The program is started as a grandchild: the middle process ends at once and is reaped here,
// so the started program never waits as a zombie on us. exec's failure comes back through a
// pipe that a successful exec closes.
Error startProgram(const std::string& commandLine, int /*showState*/) {
    Argv argv(commandLine);
    if (argv.empty()) return makeError(ErrFileNotFound);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errorFromErrno(errno);
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return errorFromErrno(e);
    }
    if (middle == 0) {
        ::close(fds[0]);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execvp(argv.pointers[0], argv.pointers.data());
            const int e = errno;
            (void)!::write(fds[1], &e, sizeof e);
            ::_exit(127);
        }
        if (child < 0) {
            const int e = errno;
            (void)!::write(fds[1], &e, sizeof e);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    waitFor(middle, status);
    int childErrno = 0;
    ssize_t got;
    do {
        got = ::read(fds[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    if (got == static_cast<ssize_t>(sizeof childErrno)) return makeError(numberFromErrno(childErrno));
    return {};
}

Error runProgram(const std::string& commandLine, int& exitCode) {
    exitCode = -1;
    Argv argv(commandLine);
    if (argv.empty()) return makeError(ErrFileNotFound);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv.pointers[0], nullptr, nullptr, argv.pointers.data(), environ);
    if (rc != 0) return makeError(numberFromErrno(rc));
    int status = 0;
    if (waitFor(pid, status) < 0) return errorFromErrno(errno);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {};
}

std::string executablePath() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

unsigned getSystemDirectory(char* buffer, unsigned size) {
    const std::string path = executablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return 0;
    // The root directory keeps its "/"; no other gets a trailing one.
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (dir.size() + 1 > size) return static_cast<unsigned>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<unsigned>(dir.size());
}

unsigned getSystemWow64Directory(char* /*buffer*/, unsigned /*size*/) { return 0; }

std::string commandLineProgram(const std::string& path) { return "\"" + path + "\""; }

std::string programName() {
    std::string name = executablePath();
    name = name.substr(name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::vector<std::string> programArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

int startupShowState() { return -1; }

void showMessage(const std::string& caption, const std::string& text) {
    std::string lines = text;
    for (char& c : lines)
        if (c == '\r') c = '\n';
    std::cerr << caption << ": " << lines << std::endl;
}

}  // namespace platform
