#include "uninstall/cRegistry.h"

#include "uninstall/Module1.h"

#include <new>

namespace {

// Both enumeration buffers are this size: a name of 255 characters or more, or data of more
// than 254 characters and its zero, does not fit, and the call that meets it fails.
constexpr std::uint32_t kBufferSize = 255;

// Registry text ends with a zero that is not part of it; any type is taken as text.
std::string DataText(const unsigned char* data, std::uint32_t size) {
    if (size == 0) return {};
    return std::string(reinterpret_cast<const char*>(data), size - 1);
}

}  // namespace

std::string RuntimeErrorText(long number, const std::string& description) {
    return "ERROR #" + std::to_string(number) + " : " + description + "\r" +
           "Please Exit and try again.";
}

std::int32_t cRegistry::ClassKey() const { return m_ClassKey; }
void cRegistry::ClassKey(std::int32_t lKey) { m_ClassKey = lKey; }
const std::string& cRegistry::SectionKey() const { return m_SectionKey; }
void cRegistry::SectionKey(const std::string& sSectionKey) { m_SectionKey = sSectionKey; }
const std::string& cRegistry::ValueKey() const { return m_ValueKey; }
void cRegistry::ValueKey(const std::string& sValueKey) { m_ValueKey = sValueKey; }
bool cRegistry::KeyExists() const { return TestKey(m_ClassKey, m_SectionKey); }
const std::string& cRegistry::Default() const { return m_Default; }
void cRegistry::Default(const std::string& sDefault) { m_Default = sDefault; }
std::uint32_t cRegistry::View() const { return m_View; }
void cRegistry::View(std::uint32_t lView) { m_View = lView; }

std::string cRegistry::Value() const {
    std::string text;
    if (ReadValue(m_ClassKey, m_SectionKey, m_ValueKey, text)) return text;
    return m_Default;
}

ErrObject cRegistry::Value(const std::string& sValue) {
    if (WriteValue(m_ClassKey, m_SectionKey, m_ValueKey, sValue)) return {};
    return ErrObject{ErrFailedToSetValue, Module1::ExeName() + ".cRegistry",
                     "Failed To Set registry value Key: '" + std::to_string(m_ClassKey) +
                         "',Section: '" + m_SectionKey + "',Key: '" + m_ValueKey +
                         "' to value: '" + sValue + "'"};
}

void cRegistry::EnumerateValues(std::vector<NamedValue>& sKeys, std::int16_t& iKeyCount) const {
    sKeys.clear();
    iKeyCount = 0;
    Module1::HKEY hKey = 0;
    if (Module1::RegOpenKeyExA(m_ClassKey, m_SectionKey, 0, Module1::KEY_QUERY_VALUE | m_View, hKey) !=
        Module1::ERROR_SUCCESS)
        return;
    // The count is 16-bit: at most 32767 values are listed.
    for (std::uint32_t index = 0; iKeyCount < INT16_MAX; ++index) {
        char name[kBufferSize] = {};
        unsigned char data[kBufferSize] = {};
        std::uint32_t nameLength = kBufferSize, dataSize = kBufferSize, type = 0;
        if (Module1::RegEnumValueA(hKey, index, name, nameLength, nullptr, type, data, dataSize) !=
            Module1::ERROR_SUCCESS)
            break;
        ++iKeyCount;
        sKeys.push_back(NamedValue{std::string(name, nameLength), DataText(data, dataSize)});
    }
    Module1::RegCloseKey(hKey);
}

void cRegistry::EnumerateSections(std::vector<std::string>& sSect, std::int16_t& iSectCount) const {
    sSect.clear();
    iSectCount = 0;
    Module1::HKEY hKey = 0;
    if (Module1::RegOpenKeyExA(m_ClassKey, m_SectionKey, 0,
                               Module1::KEY_QUERY_VALUE | Module1::KEY_ENUMERATE_SUB_KEYS | m_View,
                               hKey) != Module1::ERROR_SUCCESS)
        return;
    for (std::uint32_t index = 0; iSectCount < INT16_MAX; ++index) {
        char name[kBufferSize] = {};
        if (Module1::RegEnumKeyA(hKey, index, name, kBufferSize) != Module1::ERROR_SUCCESS) break;
        ++iSectCount;
        sSect.emplace_back(name);  // up to its terminating zero
    }
    Module1::RegCloseKey(hKey);
}

bool cRegistry::CreateKey() const { return MakeKey(m_ClassKey, m_SectionKey); }

bool cRegistry::WriteValue(std::int32_t root, const std::string& keyPath,
                           const std::string& valueName, const std::string& text) const {
    try {
        Module1::HKEY hKey = 0;
        Module1::SECURITY_ATTRIBUTES security{};
        std::uint32_t disposition = 0;
        // Whether the key could be created shows in the write: a failed create leaves no handle.
        Module1::RegCreateKeyExA(root, keyPath, 0, "", 0, Module1::KEY_CREATE_ACCESS | m_View, &security,
                                 hKey, disposition);
        // The text is in the ANSI code page already; its zero is written with it.
        const long rc = Module1::RegSetValueExA(hKey, valueName, 0, Module1::REG_SZ, text.c_str(),
                                                static_cast<std::uint32_t>(text.size() + 1));
        Module1::RegCloseKey(hKey);
        return rc == Module1::ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        Module1::MsgBox(RuntimeErrorText(7, "Out of memory"));
    } catch (const std::exception&) {
        Module1::MsgBox(RuntimeErrorText(5, "Invalid procedure call or argument"));
    }
    return false;
}

bool cRegistry::ReadValue(std::int32_t root, const std::string& keyPath,
                          const std::string& valueName, std::string& text) const {
    Module1::HKEY hKey = 0;
    if (Module1::RegOpenKeyExA(root, keyPath, 0, Module1::KEY_QUERY_VALUE | m_View, hKey) !=
        Module1::ERROR_SUCCESS)
        return false;
    bool found = false;
    for (std::uint32_t index = 0; !found; ++index) {
        char name[kBufferSize] = {};
        unsigned char data[kBufferSize] = {};
        std::uint32_t nameLength = kBufferSize, dataSize = kBufferSize, type = 0;
        if (Module1::RegEnumValueA(hKey, index, name, nameLength, nullptr, type, data, dataSize) !=
            Module1::ERROR_SUCCESS)
            break;
        // Letter case counts here, unlike in the registry's own lookups.
        if (std::string(name, nameLength) == valueName) {
            text = DataText(data, dataSize);
            found = true;
        }
    }
    Module1::RegCloseKey(hKey);
    return found;
}

bool cRegistry::TestKey(std::int32_t root, const std::string& keyPath) const {
    Module1::HKEY hKey = 0;
    if (Module1::RegOpenKeyExA(root, keyPath, 0, Module1::KEY_QUERY_VALUE | m_View, hKey) !=
        Module1::ERROR_SUCCESS)
        return false;
    Module1::RegCloseKey(hKey);
    return true;
}

bool cRegistry::MakeKey(std::int32_t root, const std::string& keyPath) const {
    Module1::HKEY hKey = 0;
    Module1::SECURITY_ATTRIBUTES security{};
    std::uint32_t disposition = 0;
    if (Module1::RegCreateKeyExA(root, keyPath, 0, "", 0, Module1::KEY_CREATE_ACCESS | m_View, &security,
                                 hKey, disposition) != Module1::ERROR_SUCCESS)
        return false;
    Module1::RegCloseKey(hKey);
    return true;
}
