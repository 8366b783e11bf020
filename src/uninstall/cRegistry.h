#pragma once
// One registry value named by root, key path and value name, read and written as text.
// No handle is kept between calls: every member opens what it needs and closes it again.
#include <cstdint>
#include <string>
#include <vector>

// An error raised to the caller: number, where it came from, and what happened.
struct ErrObject {
    long Number = 0;
    std::string Source;
    std::string Description;

    explicit operator bool() const { return Number != 0; }
};

inline constexpr long ErrFailedToSetValue = 26001;

// The text of the box a runtime error inside a registry write shows.
std::string RuntimeErrorText(long number, const std::string& description);

class cRegistry {
public:
    // One value of a key: sKeys(1, i) and sKeys(2, i) of the enumeration.
    struct NamedValue {
        std::string Name;
        std::string Data;
    };

    std::int32_t ClassKey() const;
    void ClassKey(std::int32_t lKey);
    const std::string& SectionKey() const;
    void SectionKey(const std::string& sSectionKey);
    const std::string& ValueKey() const;
    void ValueKey(const std::string& sValueKey);
    bool KeyExists() const;
    const std::string& Default() const;
    void Default(const std::string& sDefault);
    std::string Value() const;
    ErrObject Value(const std::string& sValue);
    void EnumerateValues(std::vector<NamedValue>& sKeys, std::int16_t& iKeyCount) const;
    void EnumerateSections(std::vector<std::string>& sSect, std::int16_t& iSectCount) const;
    bool CreateKey() const;
    // Which view of the registry every member opens (KEY_WOW64_32KEY or KEY_WOW64_64KEY);
    // 0, the default, is the program's own.
    std::uint32_t View() const;
    void View(std::uint32_t lView);

private:
    bool WriteValue(std::int32_t root, const std::string& keyPath, const std::string& valueName,
                    const std::string& text) const;
    bool ReadValue(std::int32_t root, const std::string& keyPath, const std::string& valueName,
                   std::string& text) const;
    bool TestKey(std::int32_t root, const std::string& keyPath) const;
    bool MakeKey(std::int32_t root, const std::string& keyPath) const;

    std::int32_t m_ClassKey = 0;
    std::string m_SectionKey;
    std::string m_ValueKey;
    std::string m_Default;
    std::uint32_t m_View = 0;
};
