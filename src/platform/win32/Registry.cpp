#include "platform/Registry.h"

#include <windows.h>

namespace platform {
namespace {

HKEY hkey(RegistryHandle key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

std::string registryStoreFile() { return {}; }

long regOpenKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t options,
                  std::uint32_t access, RegistryHandle& result) {
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExA(hkey(key), subKey.c_str(), options, access, &opened);
    result = reinterpret_cast<RegistryHandle>(opened);
    return rc;
}

long regCreateKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t reserved,
                    const std::string& keyClass, std::uint32_t options, std::uint32_t access,
                    const RegistrySecurity* security, RegistryHandle& result,
                    std::uint32_t& disposition) {
    SECURITY_ATTRIBUTES attributes{};
    if (security) {
        attributes.nLength = security->length;
        attributes.lpSecurityDescriptor = security->descriptor;
        attributes.bInheritHandle = security->inheritHandle;
    }
    HKEY created = nullptr;
    DWORD how = 0;
    const LONG rc = RegCreateKeyExA(hkey(key), subKey.c_str(), reserved,
                                    const_cast<char*>(keyClass.c_str()), options, access,
                                    security ? &attributes : nullptr, &created, &how);
    result = reinterpret_cast<RegistryHandle>(created);
    disposition = how;
    return rc;
}

long regSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t reserved,
                   std::uint32_t type, const void* data, std::uint32_t size) {
    return RegSetValueExA(hkey(key), valueName.c_str(), reserved, type,
                          static_cast<const BYTE*>(data), size);
}

long regEnumValue(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t& nameLength,
                  std::uint32_t* reserved, std::uint32_t& type, unsigned char* data,
                  std::uint32_t& dataSize) {
    DWORD nameLen = nameLength, dataLen = dataSize, valueType = 0;
    const LONG rc = RegEnumValueA(hkey(key), index, name, &nameLen,
                                  reinterpret_cast<DWORD*>(reserved), &valueType, data, &dataLen);
    nameLength = nameLen;
    dataSize = dataLen;
    type = valueType;
    return rc;
}

long regEnumKey(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t size) {
    return RegEnumKeyA(hkey(key), index, name, size);
}

long regCloseKey(RegistryHandle key) { return RegCloseKey(hkey(key)); }

long regDeleteTree(RegistryHandle key, const std::string& subKey) {
    HKEY opened = nullptr;
    LONG rc = RegOpenKeyExA(hkey(key), subKey.c_str(), 0, KEY_ALL_ACCESS, &opened);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegDeleteTreeA(opened, nullptr);
    RegCloseKey(opened);
    if (rc == ERROR_SUCCESS) rc = RegDeleteKeyA(hkey(key), subKey.c_str());
    return rc;
}

}  // namespace platform
