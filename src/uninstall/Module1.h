#pragma once
// The registry and system functions the uninstall program calls, under their system names.
// Thin wrappers over platform: advapi32, kernel32 and user32 on Windows, our own store and
// process calls elsewhere.
#include "platform/Error.h"
#include "platform/Registry.h"

#include <cstdint>
#include <string>

namespace Module1 {

using HKEY = platform::RegistryHandle;

inline constexpr std::int32_t HKEY_CURRENT_USER = platform::kHKeyCurrentUser;
inline constexpr std::int32_t HKEY_LOCAL_MACHINE = platform::kHKeyLocalMachine;
inline constexpr std::uint32_t KEY_QUERY_VALUE = platform::kKeyQueryValue;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = platform::kKeyEnumerateSubKeys;
// Query value, set value, create subkey, enumerate subkeys, notify, create link.
inline constexpr std::uint32_t KEY_CREATE_ACCESS = 0x3F;
// The registry's two views on 64-bit Windows; elsewhere there is one, and these do nothing.
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x200;
inline constexpr std::uint32_t REG_SZ = platform::kRegSz;
inline constexpr long ERROR_SUCCESS = 0;

using SECURITY_ATTRIBUTES = platform::RegistrySecurity;

// The program's title: the caption of every message box it shows.
inline constexpr const char* AppTitle = "Brindlemoxel Uninstall";

long RegOpenKeyExA(HKEY hKey, const std::string& lpSubKey, std::uint32_t ulOptions,
                   std::uint32_t samDesired, HKEY& phkResult);
long RegCreateKeyExA(HKEY hKey, const std::string& lpSubKey, std::uint32_t Reserved,
                     const std::string& lpClass, std::uint32_t dwOptions, std::uint32_t samDesired,
                     const SECURITY_ATTRIBUTES* lpSecurityAttributes, HKEY& phkResult,
                     std::uint32_t& lpdwDisposition);
long RegSetValueExA(HKEY hKey, const std::string& lpValueName, std::uint32_t Reserved,
                    std::uint32_t dwType, const void* lpData, std::uint32_t cbData);
long RegEnumValueA(HKEY hKey, std::uint32_t dwIndex, char* lpValueName,
                   std::uint32_t& lpcbValueName, std::uint32_t* lpReserved, std::uint32_t& lpType,
                   unsigned char* lpData, std::uint32_t& lpcbData);
long RegEnumKeyA(HKEY hKey, std::uint32_t dwIndex, char* lpName, std::uint32_t cbName);
long RegCloseKey(HKEY hKey);

unsigned GetSystemDirectoryA(char* lpBuffer, unsigned uSize);
unsigned GetSystemWow64DirectoryA(char* lpBuffer, unsigned uSize);

// Starts a program from a command line with a window show state; does not wait for it.
platform::Error Shell(const std::string& PathName, int WindowStyle);

// A modal box with an OK button and the program's title.
void MsgBox(const std::string& Prompt);

// The program's file name without its extension.
std::string ExeName();

}  // namespace Module1
