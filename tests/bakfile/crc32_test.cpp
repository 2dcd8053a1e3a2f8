/*
 * Checks the CRC-32 routines of bakfile/crc32.h against one fixed check value and against
 * ReferenceCrc, the fixture's bit-by-bit loop, which shares no code with them. The same bytes go
 * through the portable and the two folding paths as one run, in pieces, and as two parts joined by
 * Crc32Combine. The last test ties the path chosen at run time to what the CPU reports. The inputs
 * come from fixed seeds or a formula, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bak_fixture.h"
#include "bakfile/crc32.h"

namespace qnu {
namespace {

// Some tests hand these to Crc32Using without asking Crc32PathAvailable, so it must return the
// right value even for a path the CPU lacks.
const Crc32Path kAllPaths[] = {Crc32Path::Portable, Crc32Path::Clmul, Crc32Path::Vpclmul};

TEST(Crc32, CheckValueOnEveryPath) {
    const char* check = "123456789";
    EXPECT_EQ(Crc32Portable(check, 9), 0xFC891918u);
    EXPECT_EQ(Crc32(check, 9), 0xFC891918u) << Crc32PathName(Crc32ActivePath());
    for (Crc32Path path : kAllPaths)
        EXPECT_EQ(Crc32Using(path, check, 9), 0xFC891918u) << Crc32PathName(path);
    // No input gives 0: the register starts as all ones and is inverted at the end.
    EXPECT_EQ(Crc32(check, 0), 0u);
}

TEST(Crc32, PortablePathMatchesTheBitwiseDefinition) {
    std::mt19937 random(7);
    // The longest case, 4095 bytes from offset 1, ends exactly at the end of this buffer.
    std::vector<std::uint8_t> data(4096);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (std::size_t size : {0u, 1u, 3u, 15u, 16u, 17u, 31u, 100u, 1000u, 4095u})
        for (std::size_t offset : {0u, 1u}) {
            EXPECT_EQ(Crc32Portable(data.data() + offset, size),
                      test::ReferenceCrc(data.data() + offset, size))
                << "size " << size << " offset " << offset;
        }
}

// The folding paths have separate code for the bulk, the 16-byte blocks after
// it and the tail: every length class and misaligned start must agree.
TEST(Crc32, EveryPathAgreesAtUnalignedStartsAndOddLengths) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> data(9000);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (Crc32Path path : kAllPaths) {
        if (!Crc32PathAvailable(path)) continue;
        // Starts run from 0 to 30 and lengths step by 1 up to 600, then by 251, so the furthest
        // read stays inside the 9000 bytes.
        for (std::size_t offset = 0; offset < 33; offset += 3)
            for (std::size_t size = 0; size < 8000; size += (size < 600 ? 1 : 251)) {
                const std::uint32_t want = test::ReferenceCrc(data.data() + offset, size);
                ASSERT_EQ(Crc32Using(path, data.data() + offset, size), want)
                    << Crc32PathName(path) << " size " << size << " offset " << offset;
            }
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
    std::vector<std::uint8_t> data(100000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    const std::uint32_t whole = test::ReferenceCrc(data.data(), data.size());
    for (Crc32Path path : kAllPaths) {
        std::uint32_t crc = 0;
        // Pieces grow 1, 4, 13, 40 and so on, so joins fall at odd places; std::min cuts the last
        // one.
        for (std::size_t pos = 0, piece = 1; pos < data.size(); pos += piece, piece = piece * 3 + 1) {
            const std::size_t n = std::min(piece, data.size() - pos);
            // The finished CRC goes back in as the start value, and 0 stands for nothing read yet.
            crc = Crc32Using(path, data.data() + pos, n, crc);
        }
        EXPECT_EQ(crc, whole) << Crc32PathName(path);
    }
}

TEST(Crc32, CombinesTheCrcsOfPartsCheckedApart) {
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    // Splits at 0 and 70000 leave one part empty, which must not change the result.
    for (std::size_t split : {0u, 1u, 2u, 255u, 4096u, 65536u, 69999u, 70000u}) {
        const std::uint32_t a = Crc32Portable(data.data(), split);
        const std::uint32_t b = Crc32Portable(data.data() + split, data.size() - split);
        EXPECT_EQ(Crc32Combine(a, b, data.size() - split), test::ReferenceCrc(data.data(), data.size()))
            << "split at " << split;
    }
}

TEST(Crc32, DispatchPicksTheFastestPathTheCpuOffers) {
    const Crc32Path active = Crc32ActivePath();
    EXPECT_TRUE(Crc32PathAvailable(active));
    if (Crc32PathAvailable(Crc32Path::Vpclmul))
        EXPECT_EQ(active, Crc32Path::Vpclmul);
    else if (Crc32PathAvailable(Crc32Path::Clmul))
        EXPECT_EQ(active, Crc32Path::Clmul);
    else
        EXPECT_EQ(active, Crc32Path::Portable);
    std::cout << "CRC path: " << Crc32PathName(active) << "\n";
}

}  // namespace
}  // namespace qnu
