#include "platform/Files.h"

#include "platform/Utf8.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <clocale>
#include <cwctype>
#include <dirent.h>
#include <locale.h>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <wctype.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform {
namespace {

// Upper case through the C library's Unicode tables, whatever the process's own locale.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

// Every ASCII letter in the other case: a spelling that only such a volume takes for the name.
std::string flippedAscii(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

enum class Answer { Yes, No, Unknown };

// Asks the volume: a name of the directory spelled in the other case is answered by a stat,
// and that spelling is no entry of its own. Unknown when no name has a letter to turn.
Answer probe(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return Answer::Unknown;
    std::unordered_set<std::string> names;
    while (const dirent* e = ::readdir(dir)) names.emplace(e->d_name);
    ::closedir(dir);
    const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (const std::string& name : names) {
        const std::string other = flippedAscii(name);
        if (other == name || names.count(other) != 0) continue;
        struct stat st;
        if (::lstat((prefix + other).c_str(), &st) == 0) return Answer::Yes;
        if (errno == ENOENT) return Answer::No;
    }
    return Answer::Unknown;
}

}  // namespace

bool ignoresCase(const std::string& directory) {
#ifdef __linux__
    using namespace posix::fsmagic;
    struct statfs fs;
    if (::statfs(directory.c_str(), &fs) != 0) return false;
    switch (static_cast<long>(fs.f_type)) {
    case kMsdos:
    case kExfat: return true;
    case kFuse:
    case kCifs:
    case kSmb2:
    case kNtfs3:
        // Some of these keep letter case apart, some do not. Where nothing can be asked (no
        // name with a letter), take it as ignoring case: that only makes the run more careful.
        return probe(directory) != Answer::No;
    default: return false;
    }
#else
    (void)directory;
    return false;
#endif
}

std::string foldCase(const std::string& name) {
    const locale_t locale = unicodeLocale();
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const char32_t c = utf8::next(name, i);
        if (c == utf8::kInvalid) {
            out.append(name, start, i - start);  // bytes that are no character stay as they are
        } else if (c < 0x80) {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        } else {
            const wint_t upper = locale ? ::towupper_l(static_cast<wint_t>(c), locale) : static_cast<wint_t>(c);
            utf8::append(out, static_cast<char32_t>(upper));
        }
    }
    return out;
}

}  // namespace platform
