#pragma once
// The six registry calls the uninstall program makes, with the registry API's own codes and
// numbering: results are Win32 error codes (0 = success), roots are the predefined handles.
// Windows passes them to advapi32; elsewhere a store of our own gives the same results,
// the limits of the callers' buffers included. Text is bytes of the ANSI code page.
#include <cstdint>
#include <string>

namespace platform {

// A key handle as the registry API sees it; predefined roots are sign-extended 32-bit values.
using RegistryHandle = std::intptr_t;

inline constexpr std::int32_t kHKeyClassesRoot = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kHKeyCurrentUser = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t kHKeyLocalMachine = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t kHKeyUsers = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t kHKeyCurrentConfig = static_cast<std::int32_t>(0x80000005u);

// Access rights.
inline constexpr std::uint32_t kKeyQueryValue = 0x01;
inline constexpr std::uint32_t kKeySetValue = 0x02;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x04;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x08;
inline constexpr std::uint32_t kKeyNotify = 0x10;
inline constexpr std::uint32_t kKeyCreateLink = 0x20;

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// Result codes the store gives (the Win32 values).
inline constexpr long kRegSuccess = 0;
inline constexpr long kRegFileNotFound = 2;
inline constexpr long kRegAccessDenied = 5;
inline constexpr long kRegInvalidHandle = 6;
inline constexpr long kRegBadPathname = 161;
inline constexpr long kRegMoreData = 234;
inline constexpr long kRegNoMoreItems = 259;
inline constexpr long kRegBadDatabase = 1009;
inline constexpr long kRegKeyDeleted = 1018;

// The security record RegCreateKeyExA takes; the caller passes one with all fields zero.
struct RegistrySecurity {
    std::uint32_t length = 0;
    void* descriptor = nullptr;
    std::int32_t inheritHandle = 0;
};

long regOpenKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t options,
                  std::uint32_t access, RegistryHandle& result);
long regCreateKeyEx(RegistryHandle key, const std::string& subKey, std::uint32_t reserved,
                    const std::string& keyClass, std::uint32_t options, std::uint32_t access,
                    const RegistrySecurity* security, RegistryHandle& result,
                    std::uint32_t& disposition);
long regSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t reserved,
                   std::uint32_t type, const void* data, std::uint32_t size);
// nameLength: in, the name buffer's size; out, the name's length without its zero.
// dataSize: in, the data buffer's size; out, the bytes stored (or needed, with 234).
long regEnumValue(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t& nameLength,
                  std::uint32_t* reserved, std::uint32_t& type, unsigned char* data,
                  std::uint32_t& dataSize);
long regEnumKey(RegistryHandle key, std::uint32_t index, char* name, std::uint32_t size);
long regCloseKey(RegistryHandle key);

// The file of our own store; empty where the system's registry is used.
std::string registryStoreFile();

// Removes a key with everything below it: for tests and tools that clean up after themselves.
long regDeleteTree(RegistryHandle key, const std::string& subKey);

}  // namespace platform
