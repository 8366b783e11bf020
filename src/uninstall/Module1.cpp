#include "uninstall/Module1.h"

#include "platform/Process.h"

namespace Module1 {

long RegOpenKeyExA(HKEY hKey, const std::string& lpSubKey, std::uint32_t ulOptions,
                   std::uint32_t samDesired, HKEY& phkResult) {
    return platform::regOpenKeyEx(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

long RegCreateKeyExA(HKEY hKey, const std::string& lpSubKey, std::uint32_t Reserved,
                     const std::string& lpClass, std::uint32_t dwOptions, std::uint32_t samDesired,
                     const SECURITY_ATTRIBUTES* lpSecurityAttributes, HKEY& phkResult,
                     std::uint32_t& lpdwDisposition) {
    return platform::regCreateKeyEx(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                                    lpSecurityAttributes, phkResult, lpdwDisposition);
}

long RegSetValueExA(HKEY hKey, const std::string& lpValueName, std::uint32_t Reserved,
                    std::uint32_t dwType, const void* lpData, std::uint32_t cbData) {
    return platform::regSetValueEx(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}

long RegEnumValueA(HKEY hKey, std::uint32_t dwIndex, char* lpValueName,
                   std::uint32_t& lpcbValueName, std::uint32_t* lpReserved, std::uint32_t& lpType,
                   unsigned char* lpData, std::uint32_t& lpcbData) {
    return platform::regEnumValue(hKey, dwIndex, lpValueName, lpcbValueName, lpReserved, lpType,
                                  lpData, lpcbData);
}

long RegEnumKeyA(HKEY hKey, std::uint32_t dwIndex, char* lpName, std::uint32_t cbName) {
    return platform::regEnumKey(hKey, dwIndex, lpName, cbName);
}

long RegCloseKey(HKEY hKey) { return platform::regCloseKey(hKey); }

unsigned GetSystemDirectoryA(char* lpBuffer, unsigned uSize) {
    return platform::getSystemDirectory(lpBuffer, uSize);
}

unsigned GetSystemWow64DirectoryA(char* lpBuffer, unsigned uSize) {
    return platform::getSystemWow64Directory(lpBuffer, uSize);
}

platform::Error Shell(const std::string& PathName, int WindowStyle) {
    return platform::startProgram(PathName, WindowStyle);
}

void MsgBox(const std::string& Prompt) { platform::showMessage(AppTitle, Prompt); }

std::string ExeName() { return platform::programName(); }

}  // namespace Module1
