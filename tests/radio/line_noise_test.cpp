/*
 * Checks that a noise burst reaches the line complete and in order when the line accepts only part
 * of a piece. Each round takes a piece, then reports through giveBack how many of its bytes went
 * out; the remainder must lead the next piece.
 */
#include "radio/model/line_noise.h"

#include <gtest/gtest.h>

#include <array>

namespace radio {
namespace {

// The burst comes out whole however the line takes it: in pieces, some of them only in part.
TEST(LineNoise, BurstGoesOutWholeInPiecesTheLineTakesInPart) {
  LineNoise noise(7), same(7);
  noise.add(1000000);
  Bytes sent;
  std::array<int, 256> seen{};
  for (std::size_t round = 0; noise.left() > 0; ++round) {
    Bytes piece = noise.take(4096);
    ASSERT_FALSE(piece.empty());
    ASSERT_LE(piece.size(), 4096u);
    // Rounds 0, 3, 6 and so on accept half: 2048 of a full 4096.
    std::size_t taken = round % 3 == 0 ? piece.size() / 2 : piece.size();
    noise.giveBack(piece, taken);
    sent.insert(sent.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  EXPECT_EQ(sent.size(), 1000000u);
  EXPECT_TRUE(noise.take(10).empty());
  same.add(1000000);
  EXPECT_EQ(same.take(1000000), sent) << "the same seed gives the same bytes";
  for (std::uint8_t b : sent) ++seen[b];
  // An even spread would be 1000000 / 256, about 3906 of each value.
  for (int b = 0; b < 256; ++b) EXPECT_GT(seen[b], 3000) << "byte " << b << " is rare";
}

TEST(LineNoise, EachBurstAddsToWhatIsLeft) {
  LineNoise noise;
  EXPECT_TRUE(noise.take(100).empty());
  noise.add(30);
  Bytes first = noise.take(20);
  noise.giveBack(first, 5);
  noise.add(30);
  // 30 added, 5 sent, 30 added: 55.
  EXPECT_EQ(noise.left(), 55u);
  Bytes rest = noise.take(100);
  ASSERT_EQ(rest.size(), 55u);
  EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 15), Bytes(first.begin() + 5, first.end()));
}

}  // namespace
}  // namespace radio
