#include "id3/modGenreList.h"

#include <array>

namespace id3 {
namespace {

// In list order. Players know these by their standard ID3v1 numbers, which run with the
// list up to Swing (83); this list leaves out Fast Fusion (84), so from Bebob on the number
// is the list position plus one.
constexpr std::uint8_t kFirstAfterGap = 84;

constexpr std::array<const char*, kGenreCount> kNames = {
    "Blues", "ClassicRock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "NewAge", "Oldies", "Other", "Pop", "R&B", "Rap", "Raggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "DeathMetal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Games", "SoundClip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "InstrumentalPop", "InstrumentalRock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronics", "Pop-Folk", "Eurodance", "Dream", "SouthernRock", "Comedy",
    "Cult", "Gangsta", "Top40", "ChristianRap", "Pop/Funk", "Jungle", "NativeAmerican", "Cabaret",
    "NewWave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "AcidPunk",
    "AcidJazz", "Polka", "Retro", "Musical", "Rock&Roll", "HardRock", "Folk", "Folk/Rock",
    "NationalFolk", "Swing", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "GothicRock", "ProgressiveRock", "PsychedelicRock", "SymphonicRock", "SlowRock", "BigBand",
    "Chorus", "EasyListening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "ChamberMusic",
    "Sonata", "Symphony", "BootyBass", "Primus", "PornGroove", "Satire", "SlowJam", "Club", "Tango",
    "Samba", "Folklore",
};

std::vector<std::string> gNames;
std::vector<std::string> gNumberTexts;
std::vector<std::uint8_t> gNumbers;

}  // namespace

void LoadGenreNames() {
    gNames.assign(kNames.begin(), kNames.end());
    gNumberTexts.clear();
    for (int i = 0; i < kGenreCount; ++i) gNumberTexts.push_back(std::to_string(i < kFirstAfterGap ? i : i + 1));
}

const std::vector<std::string>& GenreNames() {
    if (gNames.empty()) LoadGenreNames();
    return gNames;
}

const std::vector<std::uint8_t>& GenreNumbers() {
    if (gNumbers.empty()) FillGenreList();
    return gNumbers;
}

std::vector<std::string> FillGenreList() {
    if (gNames.empty()) LoadGenreNames();
    std::vector<std::string> list;
    gNumbers.assign(kGenreCount, 0);
    for (int position = 1; position <= kGenreCount; ++position) {
        list.push_back(gNames[position - 1]);
        gNumbers[position - 1] = static_cast<std::uint8_t>(std::stoi(gNumberTexts[position - 1]));
    }
    return list;
}

std::uint8_t GenreAtPosition(int position) {
    const auto& numbers = GenreNumbers();
    if (position < 0 || position >= kGenreCount) return 0;
    return numbers[static_cast<std::size_t>(position)];
}

}  // namespace id3
