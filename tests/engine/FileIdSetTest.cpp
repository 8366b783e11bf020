#include "engine/FileIdSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

using engine::FileIdSet;
using platform::FileId;

// Grown from empty and reserved ahead, with runs of neighbouring inodes as a directory's
// files have and scattered ones, the identity {} and other devices: it holds exactly what
// went in.
TEST(FileIdSet, HoldsExactlyWhatWentIn) {
    std::mt19937_64 random(26);
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{40000}}) {
        FileIdSet set;
        set.reserve(reserved);
        std::set<std::pair<std::uint64_t, std::uint64_t>> model;
        const auto put = [&](FileId id) {
            set.insert(id);
            model.insert({id.device, id.inode});
        };
        EXPECT_FALSE(set.contains(FileId{}));
        for (std::uint64_t i = 0; i < 20000; ++i) put({2049, 5000 + i});
        for (int i = 0; i < 20000; ++i) put({random() % 3, random() % 100000});
        put(FileId{});
        put({2049, 5000});  // twice
        for (std::uint64_t device = 0; device < 4; ++device)
            for (std::uint64_t inode = 0; inode < 100000; ++inode) {
                const FileId id{device == 3 ? 2049 : device, inode};
                ASSERT_EQ(set.contains(id), model.count({id.device, id.inode}) != 0)
                    << id.device << ":" << id.inode << " reserved " << reserved;
            }
        EXPECT_TRUE(set.contains(FileId{}));
        EXPECT_FALSE(set.contains({2049, 25000}));
    }
}

}  // namespace
