/*
 * Deals out seeded random bytes in pieces, serving those the line did not take before drawing new
 * ones.
 */
#include "radio/model/line_noise.h"

#include <algorithm>

namespace radio {

Bytes LineNoise::take(std::size_t most) {
  Bytes piece(unsent_.begin(),
              unsent_.begin() + static_cast<std::ptrdiff_t>(std::min(most, unsent_.size())));
  unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(piece.size()));
  std::uniform_int_distribution<int> byte(0, 255);
  while (piece.size() < most && left_ > 0) {
    piece.push_back(static_cast<std::uint8_t>(byte(random_)));
    --left_;
  }
  return piece;
}

void LineNoise::giveBack(const Bytes& piece, std::size_t sent) {
  if (sent >= piece.size()) return;
  // Goes in at the front to keep the order: with 4 of 10 sent, the other 6 lead the next piece.
  unsent_.insert(unsent_.begin(), piece.begin() + static_cast<std::ptrdiff_t>(sent), piece.end());
}

}  // namespace radio
