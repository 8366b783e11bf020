// The registry store where there is no Windows registry: one text file, read afresh by every
// call and replaced whole (temporary file, flush, rename) by every change. Key names never
// become file names, so no key path ("..", "/") can reach outside the store.
//
// File: $BRINDLEMOXEL_REGISTRY_DIR/registry.txt, else $XDG_CONFIG_HOME/Brindlemoxel/registry.txt,
// else ~/.config/Brindlemoxel/registry.txt. Lines, fields separated by tabs, bytes below 0x20,
// 0x7F and '%' written as %XX:
//   key    HKEY_LOCAL_MACHINE\Software\Example
//   value  <type>  <name>  <data>          (belongs to the key line above it)
// Names compare without regard to ASCII letter case, as the registry's do. Values keep the
// order they were first written in; subkeys are listed sorted, as the registry lists them.
#include "platform/Registry.h"

#include "platform/posix/Percent.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct Value {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
};

struct Key {
    std::string path;  // "HKEY_LOCAL_MACHINE\Software\Example", in the case first created
    std::vector<Value> values;
};

struct Store {
    bool readable = true;  // false: the file is there but not in our format; never overwrite it
    std::vector<Key> keys;
};

struct OpenKey {
    std::string path;
    std::uint32_t access = 0;
};

std::map<RegistryHandle, OpenKey>& openKeys() {
    static std::map<RegistryHandle, OpenKey> table;
    return table;
}

const char* rootName(RegistryHandle key) {
    switch (key) {
    case kHKeyClassesRoot: return "HKEY_CLASSES_ROOT";
    case kHKeyCurrentUser: return "HKEY_CURRENT_USER";
    case kHKeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case kHKeyUsers: return "HKEY_USERS";
    case kHKeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
    default: return nullptr;
    }
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool lessName(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

bool isRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

Key* findKey(Store& store, const std::string& path) {
    for (Key& key : store.keys)
        if (sameName(key.path, path)) return &key;
    return nullptr;
}

// --- the file ---------------------------------------------------------------------------

std::string storeDirectory() {
    if (const char* dir = std::getenv("BRINDLEMOXEL_REGISTRY_DIR"); dir && *dir) return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/Brindlemoxel";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    return std::string(home) + "/.config/Brindlemoxel";
}

// Bytes below 0x20, 0x7F and % are written as %XX.
std::string escape(const std::string& text) {
    return posix::percentEscaped(text, [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; });
}

bool unescape(const std::string& text, std::string& out) { return posix::percentUnescaped(text, out); }

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

Store load() {
    Store store;
    const std::string dir = storeDirectory();
    if (dir.empty()) return store;
    std::ifstream in(registryStoreFile(), std::ios::binary);
    if (!in) return store;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "key" && f.size() == 2) {
            Key key;
            if (!unescape(f[1], key.path) || key.path.empty()) return Store{false, {}};
            store.keys.push_back(std::move(key));
        } else if (f[0] == "value" && f.size() == 4 && !store.keys.empty()) {
            Value value;
            char* end = nullptr;
            value.type = static_cast<std::uint32_t>(std::strtoul(f[1].c_str(), &end, 10));
            if (f[1].empty() || *end != '\0') return Store{false, {}};
            if (!unescape(f[2], value.name) || !unescape(f[3], value.data)) return Store{false, {}};
            store.keys.back().values.push_back(std::move(value));
        } else {
            return Store{false, {}};
        }
    }
    // A key is there with every key above it, as in the registry; a file written by hand
    // need not list them.
    for (std::size_t i = 0; i < store.keys.size(); ++i) {
        const std::string path = store.keys[i].path;
        for (std::size_t sep = path.find('\\'); sep != std::string::npos; sep = path.find('\\', sep + 1)) {
            const std::string above = path.substr(0, sep);
            if (!isRootPath(above) && !findKey(store, above)) store.keys.push_back(Key{above, {}});
        }
    }
    return store;
}

long codeFromErrno(int e) {
    switch (e) {
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    case EACCES:
    case EPERM:
    case EROFS: return kRegAccessDenied;
    default: return 29;  // ERROR_WRITE_FAULT
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

long save(const Store& store) {
    const std::string dir = storeDirectory();
    if (dir.empty()) return kRegAccessDenied;
    // Create the directory chain, private to the user.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return codeFromErrno(errno);
        if (slash == std::string::npos) break;
    }
    std::ostringstream text;
    text << "# Brindlemoxel registry store\n";
    for (const Key& key : store.keys) {
        text << "key\t" << escape(key.path) << '\n';
        for (const Value& v : key.values)
            text << "value\t" << v.type << '\t' << escape(v.name) << '\t' << escape(v.data) << '\n';
    }
    const std::string file = registryStoreFile();
    const std::string temp = file + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return codeFromErrno(errno);
    const bool written = writeAll(fd, text.str()) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int e = written ? errno : writeErrno;
        ::unlink(temp.c_str());
        return codeFromErrno(e);
    }
    return kRegSuccess;
}

// --- keys -------------------------------------------------------------------------------

// The path of an open or predefined key.
bool basePath(RegistryHandle key, std::string& path, std::uint32_t* access = nullptr) {
    if (const char* root = rootName(key)) {
        path = root;
        if (access) *access = ~0u;
        return true;
    }
    const auto it = openKeys().find(key);
    if (it == openKeys().end()) return false;
    path = it->second.path;
    if (access) *access = it->second.access;
    return true;
}

// The components of a key path below its parent. A leading "\" is refused as the registry
// refuses it; empty components (doubled or trailing "\") are passed over.
long components(const std::string& subKey, std::vector<std::string>& parts) {
    parts.clear();
    if (!subKey.empty() && subKey[0] == '\\') return kRegBadPathname;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = subKey.find('\\', start);
        std::string part = subKey.substr(start, sep - start);
        if (!part.empty()) parts.push_back(std::move(part));
        if (sep == std::string::npos) return kRegSuccess;
        start = sep + 1;
    }
}

RegistryHandle newHandle(const std::string& path, std::uint32_t access) {
    static RegistryHandle next = 0x100;
    next += 4;
    openKeys()[next] = OpenKey{path, access};
    return next;
}

// The key itself, or null when it is a root without an entry yet (no values, exists).
long existingKey(Store& store, const std::string& path, Key*& key) {
    key = findKey(store, path);
    if (key || isRootPath(path)) return kRegSuccess;
    return kRegKeyDeleted;
}

}  // namespace

std::string registryStoreFile() {
    const std::string dir = storeDirectory();
    return dir.empty() ? std::string() : dir + "/registry.txt";
}

long regOpenKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t /*options*/,
                  std::uint32_t access, RegistryHandle& result) {
    result = 0;
    std::string path;
    if (!basePath(key, path)) return kRegInvalidHandle;
    std::vector<std::string> parts;
    if (const long rc = components(subKey, parts)) return rc;
    Store store = load();
    if (!store.readable) return kRegBadDatabase;
    for (const std::string& part : parts) {
        const Key* found = findKey(store, path + "\\" + part);
        if (!found) return kRegFileNotFound;
        path = found->path;
    }
    result = newHandle(path, access);
    return kRegSuccess;
}

long regCreateKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t /*reserved*/,
                    const std::string& /*keyClass*/, std::uint32_t /*options*/,
                    std::uint32_t access, const RegistrySecurity* /*security*/,
                    RegistryHandle& result, std::uint32_t& disposition) {
    result = 0;
    std::string path;
    if (!basePath(key, path)) return kRegInvalidHandle;
    std::vector<std::string> parts;
    if (const long rc = components(subKey, parts)) return rc;
    Store store = load();
    if (!store.readable) return kRegBadDatabase;
    bool created = false;
    for (const std::string& part : parts) {
        const std::string wanted = path + "\\" + part;
        if (const Key* found = findKey(store, wanted)) {
            path = found->path;
        } else {
            store.keys.push_back(Key{wanted, {}});
            path = wanted;
            created = true;
        }
    }
    if (created) {
        if (const long rc = save(store)) return rc;
    }
    disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
    result = newHandle(path, access);
    return kRegSuccess;
}

// The key behind an open handle, from a fresh load, when the handle allows what is asked.
long openedKey(RegistryHandle key, std::uint32_t needed, Store& store, std::string& path, Key*& found) {
    std::uint32_t access = 0;
    if (!basePath(key, path, &access)) return kRegInvalidHandle;
    if (!(access & needed)) return kRegAccessDenied;
    store = load();
    if (!store.readable) return kRegBadDatabase;
    found = nullptr;
    return existingKey(store, path, found);
}

long regSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t /*reserved*/,
                   std::uint32_t type, const void* data, std::uint32_t size) {
    Store store;
    std::string path;
    Key* target = nullptr;
    if (const long rc = openedKey(key, kKeySetValue, store, path, target)) return rc;
    if (!target) {
        store.keys.push_back(Key{path, {}});
        target = &store.keys.back();
    }
    std::string bytes;
    if (data && size > 0) bytes.assign(static_cast<const char*>(data), size);
    auto it = std::find_if(target->values.begin(), target->values.end(),
                           [&](const Value& v) { return sameName(v.name, valueName); });
    if (it != target->values.end()) {
        it->type = type;
        it->data = std::move(bytes);
    } else {
        target->values.push_back(Value{valueName, type, std::move(bytes)});
    }
    return save(store);
}

long regEnumValue(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t& nameLength,
                  std::uint32_t* /*reserved*/, std::uint32_t& type, unsigned char* data,
                  std::uint32_t& dataSize) {
    Store store;
    std::string path;
    Key* found = nullptr;
    if (const long rc = openedKey(key, kKeyQueryValue, store, path, found)) return rc;
    if (!found || index >= found->values.size()) return kRegNoMoreItems;
    const Value& v = found->values[index];
    // The name needs room for its terminating zero; the data is taken as stored.
    if (v.name.size() >= nameLength) return kRegMoreData;
    if (data && v.data.size() > dataSize) {
        dataSize = static_cast<std::uint32_t>(v.data.size());
        return kRegMoreData;
    }
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    nameLength = static_cast<std::uint32_t>(v.name.size());
    if (data) std::memcpy(data, v.data.data(), v.data.size());
    dataSize = static_cast<std::uint32_t>(v.data.size());
    type = v.type;
    return kRegSuccess;
}

long regEnumKey(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t size) {
    Store store;
    std::string path;
    Key* self = nullptr;
    if (const long rc = openedKey(key, kKeyEnumerateSubKeys, store, path, self)) return rc;
    const std::string prefix = path + "\\";
    std::vector<std::string> children;
    for (const Key& k : store.keys) {
        if (k.path.size() > prefix.size() && sameName(k.path.substr(0, prefix.size()), prefix) &&
            k.path.find('\\', prefix.size()) == std::string::npos)
            children.push_back(k.path.substr(prefix.size()));
    }
    std::sort(children.begin(), children.end(), lessName);
    if (index >= children.size()) return kRegNoMoreItems;
    const std::string& child = children[index];
    if (child.size() >= size) return kRegMoreData;
    std::memcpy(name, child.c_str(), child.size() + 1);
    return kRegSuccess;
}

long regCloseKey(RegistryHandle key) {
    if (rootName(key)) return kRegSuccess;
    return openKeys().erase(key) ? kRegSuccess : kRegInvalidHandle;
}

long regDeleteTree(RegistryHandle key, const std::string& subKey) {
    std::string path;
    if (!basePath(key, path)) return kRegInvalidHandle;
    std::vector<std::string> parts;
    if (const long rc = components(subKey, parts)) return rc;
    if (parts.empty()) return kRegAccessDenied;
    for (const std::string& part : parts) path += "\\" + part;
    Store store = load();
    if (!store.readable) return kRegBadDatabase;
    const std::string below = path + "\\";
    const auto gone = std::remove_if(store.keys.begin(), store.keys.end(), [&](const Key& k) {
        return sameName(k.path, path) ||
               (k.path.size() > below.size() && sameName(k.path.substr(0, below.size()), below));
    });
    if (gone == store.keys.end()) return kRegFileNotFound;
    store.keys.erase(gone, store.keys.end());
    return save(store);
}

}  // namespace platform
