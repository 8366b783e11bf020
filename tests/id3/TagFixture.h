#pragma once
// Literal tag bytes and small test files for the tag tests.
#include "id3/modCode.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace id3test {

inline std::string pad(std::string text, std::size_t width, char fill = ' ') {
    text.resize(width, fill);
    return text;
}

// A 128-byte ID3v1 tag as a tagger would write it, padded with fill.
inline std::string tagBytes(const std::string& title, const std::string& artist, const std::string& album,
                            const std::string& year, const std::string& comment, std::uint8_t genre,
                            char fill = ' ') {
    return "TAG" + pad(title, 30, fill) + pad(artist, 30, fill) + pad(album, 30, fill) + pad(year, 4, fill) +
           pad(comment, 30, fill) + std::string(1, static_cast<char>(genre));
}

// Options that change one field to the given value.
inline id3::TagChangeOptions newTitle(const std::string& title) {
    id3::TagChangeOptions o;
    o.chkID3ChangeTitle = 1;
    o.txtID3NewTitle = title;
    return o;
}
inline id3::TagChangeOptions newArtist(const std::string& artist) {
    id3::TagChangeOptions o;
    o.chkID3ChangeArtist = 1;
    o.txtID3NewArtist = artist;
    return o;
}
inline id3::TagChangeOptions newComment(const std::string& comment) {
    id3::TagChangeOptions o;
    o.chkID3ChangeComment = 1;
    o.txtID3NewComment = comment;
    return o;
}
inline id3::TagChangeOptions newGenre(int listPosition) {
    id3::TagChangeOptions o;
    o.chkID3ChangeGenre = 1;
    o.cboID3NewGenre = listPosition;
    return o;
}

// Stand-in audio, different for every file so that no two fixtures look alike.
inline std::string audio(const std::string& seed, std::size_t size = 300) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += seed + ":" + std::to_string(i) + ";";
    bytes.resize(size);
    return bytes;
}

inline std::string imageText(const id3::TagImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

inline id3::TagImage imageOf(const std::string& bytes) {
    id3::TagImage image{};
    for (std::size_t i = 0; i < image.size() && i < bytes.size(); ++i)
        image[i] = static_cast<std::uint8_t>(bytes[i]);
    return image;
}

// A trap that records every error and answers from a script (then the last answer again).
struct ScriptedTrap {
    std::vector<id3::TrapAction> answers{id3::TrapAction::GoOn};
    std::vector<int> numbers;

    id3::ErrorTrap callback() {
        return [this](const platform::Error& error) {
            numbers.push_back(error.number);
            const std::size_t i = numbers.size() - 1;
            return i < answers.size() ? answers[i] : answers.back();
        };
    }
};

// Switches fault injection off however the test ends.
struct FaultHookGuard {
    explicit FaultHookGuard(platform::FaultHook hook) { platform::setFaultHook(std::move(hook)); }
    ~FaultHookGuard() { platform::setFaultHook({}); }
    FaultHookGuard(const FaultHookGuard&) = delete;
    FaultHookGuard& operator=(const FaultHookGuard&) = delete;
};

}  // namespace id3test
