#pragma once
// What a started program wrote down (tests/uninstall/recorder). It runs on its own, and under
// Wine the name can be there a moment before the file opens for others (the rename's handle
// is still held), so the wait is for content, not for the name.
#include "TempDir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

inline std::string awaitRecord(const std::filesystem::path& file,
                               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::string text = TempDir::readFile(file);
        if (!text.empty() || std::chrono::steady_clock::now() >= end) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace testsupport
