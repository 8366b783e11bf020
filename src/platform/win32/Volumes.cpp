#include "platform/Volumes.h"

#include "platform/Paths.h"
#include "platform/win32/Wide.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

namespace platform {
namespace {

// The drive letter a text or path begins with ("c: [System]", "C:\music"), in capitals.
char letterOf(const std::string& text) {
    if (text.size() < 2 || text[1] != ':') return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string labelOf(const wchar_t* root, UINT type) {
    // A lost network connection can keep the call waiting for the network's time-outs.
    if (type == DRIVE_REMOTE) return {};
    // An empty card reader or CD drive: the call fails at once instead of asking the user
    // for a disk in a system box.
    DWORD oldMode = 0;
    const BOOL modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    wchar_t label[MAX_PATH + 1] = {};
    const BOOL ok = GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
    if (modeSet) SetThreadErrorMode(oldMode, nullptr);
    return ok ? win32::toUtf8(label) : std::string();
}

}  // namespace

std::vector<Volume> mountedVolumes() {
    std::vector<Volume> volumes;
    // Each root takes four characters ("C:\" and its NUL); 26 letters fit.
    wchar_t roots[26 * 4 + 2] = {};
    const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(roots) - 1), roots);
    if (n == 0 || n >= std::size(roots)) return volumes;
    for (const wchar_t* root = roots; *root; root += wcslen(root) + 1) {
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_NO_ROOT_DIR) continue;  // a letter whose target has gone
        const std::string mountPoint = normalPath(win32::toUtf8(root));
        if (mountPoint.empty()) continue;
        volumes.push_back({mountPoint, labelOf(root, type)});
    }
    return volumes;
}

// The letter in small type and the label in brackets, as drive selectors name drives.
std::string volumeText(const Volume& volume) {
    const char letter = letterOf(volume.mountPoint);
    if (!letter) return volume.mountPoint;
    std::string text{static_cast<char>(letter - 'A' + 'a'), ':'};
    if (!volume.label.empty()) text += " [" + volume.label + "]";
    return text;
}

// The letter decides: a label may have changed since the text was saved.
int findVolume(const std::vector<Volume>& volumes, const std::string& text) {
    const char letter = letterOf(text);
    if (!letter) return -1;
    for (std::size_t i = 0; i < volumes.size(); ++i)
        if (letterOf(volumes[i].mountPoint) == letter) return static_cast<int>(i);
    return -1;
}

int volumeOf(const std::vector<Volume>& volumes, const std::string& path) {
    return findVolume(volumes, normalPath(path));
}

}  // namespace platform
