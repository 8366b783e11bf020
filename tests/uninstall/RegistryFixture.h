#pragma once
// Every registry test starts from an empty test key. Where our own store stands behind the
// registry calls, it lives in a fresh temporary directory; on Windows the test key is
// HKEY_CURRENT_USER\Software\BrindlemoxelTest of the real registry.
#include "support/TempDir.h"
#include "uninstall/Module1.h"
#include "uninstall/Module2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <string>

namespace uninstalltest {

inline constexpr const char* kTestKey = "Software\\BrindlemoxelTest";

// putenv keeps the pointer on POSIX: the text has to live on.
inline void setEnvironment(const std::string& name, const std::string& value) {
    static std::list<std::string> texts;
    texts.push_back(name + "=" + value);
    putenv(texts.back().data());
}

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setEnvironment("BRINDLEMOXEL_REGISTRY_DIR", store.path().string());
        cleanUp();
    }
    void TearDown() override { cleanUp(); }

    virtual void cleanUp() { platform::regDeleteTree(Module1::HKEY_CURRENT_USER, kTestKey); }

    // Writes a text value with the registry calls themselves, its terminating zero included.
    static void put(std::int32_t root, const std::string& key, const std::string& name,
                    const std::string& data) {
        Module1::HKEY handle = 0;
        std::uint32_t disposition = 0;
        ASSERT_EQ(Module1::RegCreateKeyExA(root, key, 0, "", 0, Module1::KEY_CREATE_ACCESS, nullptr,
                                           handle, disposition),
                  0)
            << key;
        const auto size = static_cast<std::uint32_t>(data.size() + 1);
        EXPECT_EQ(Module1::RegSetValueExA(handle, name, 0, Module1::REG_SZ, data.c_str(), size), 0)
            << name;
        Module1::RegCloseKey(handle);
    }
    static void put(const std::string& subKey, const std::string& name, const std::string& data) {
        put(Module1::HKEY_CURRENT_USER, std::string(kTestKey) + "\\" + subKey, name, data);
    }
    static void makeKey(const std::string& subKey) {
        Module1::HKEY handle = 0;
        std::uint32_t disposition = 0;
        ASSERT_EQ(Module1::RegCreateKeyExA(Module1::HKEY_CURRENT_USER,
                                           std::string(kTestKey) + "\\" + subKey, 0, "", 0,
                                           Module1::KEY_CREATE_ACCESS, nullptr, handle, disposition),
                  0);
        Module1::RegCloseKey(handle);
    }

    testsupport::TempDir store;
};

}  // namespace uninstalltest
