// Prints the name fields of each file's ID3v2 tag as TagLib reads them, one block per file,
// for the corpus test to compare with. Several values are joined with ", ".
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += (out.empty() ? "" : ", ") + v;
    return out;
}

std::vector<std::string> fieldsOf(TagLib::ID3v2::Tag& tag, const char* id) {
    std::vector<std::string> out;
    const auto& frames = tag.frameListMap()[id];
    auto* text = frames.isEmpty() ? nullptr : dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (text == nullptr) return out;
    for (const auto& s : text->fieldList())
        if (!s.isEmpty()) out.push_back(utf8(s));
    return out;
}

std::string genre(TagLib::ID3v2::Tag& tag) {
    std::vector<std::string> genres;
    for (auto value : fieldsOf(tag, "TCON")) {
        bool number = !value.empty() && value.size() <= 3 &&
                      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (number && !TagLib::ID3v1::genre(std::stoi(value)).isEmpty())
            value = utf8(TagLib::ID3v1::genre(std::stoi(value)));
        if (std::find(genres.begin(), genres.end(), value) == genres.end()) genres.push_back(value);
    }
    return joined(genres);
}

std::string comment(TagLib::ID3v2::Tag& tag) {
    for (auto* frame : tag.frameListMap()["COMM"]) {
        auto* c = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (c != nullptr && c->description().isEmpty()) return utf8(c->text());
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--genres") {
        for (int i = 0; i < 256 && !TagLib::ID3v1::genre(i).isEmpty(); ++i)
            std::printf("%d=%s\n", i, utf8(TagLib::ID3v1::genre(i)).c_str());
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        TagLib::MPEG::File file(argv[i], false);
        TagLib::ID3v2::Tag* tag = file.isValid() && file.hasID3v2Tag() ? file.ID3v2Tag(false) : nullptr;
        std::printf("file=%s\n", argv[i]);
        if (tag != nullptr) {
            std::printf("title=%s\n", joined(fieldsOf(*tag, "TIT2")).c_str());
            std::printf("artist=%s\n", joined(fieldsOf(*tag, "TPE1")).c_str());
            std::printf("album=%s\n", joined(fieldsOf(*tag, "TALB")).c_str());
            std::printf("comment=%s\n", comment(*tag).c_str());
            std::printf("genre=%s\n", genre(*tag).c_str());
            const unsigned track = tag->track(), year = tag->year();
            const std::string trackText = track == 0 ? "" : (track < 10 ? "0" : "") + std::to_string(track);
            std::printf("track=%s\n", trackText.c_str());
            std::printf("year=%s\n", year == 0 ? "" : std::to_string(year).c_str());
        }
        std::printf("\n");
    }
    return 0;
}
