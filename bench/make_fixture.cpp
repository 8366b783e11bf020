// make_fixture DIR COUNT: writes the benchmark's MP3 collection into DIR, for trying the
// program or strace on the same files the benchmark uses.
#include "Fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR COUNT\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > 32767) {
        std::fprintf(stderr, "COUNT must be 1 to 32767\n");
        return 2;
    }
    std::vector<bench::FixtureFile> files;
    std::string error;
    if (!bench::MakeFixture(argv[1], count, files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int tagged = 0;
    for (const auto& f : files) tagged += f.tagged ? 1 : 0;
    std::printf("%d files in %s, %d of them with an ID3v1 tag\n", count, argv[1], tagged);
    return 0;
}
