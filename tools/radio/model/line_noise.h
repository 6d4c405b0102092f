#pragma once
// A burst of random bytes for the line, as a faulty cable or a radio gone wild might put on it:
// a fixed number of bytes, handed out in pieces as the line takes them, the same bytes for the
// same seed.

#include <cstddef>
#include <cstdint>
#include <random>

#include "radio/model/radio_model.h"

namespace radio {

class LineNoise {
 public:
  explicit LineNoise(std::uint32_t seed = 1) : random_(seed) {}

  // Another `bytes` to send after the ones still left.
  void add(std::size_t bytes) { left_ += bytes; }
  std::size_t left() const { return left_ + unsent_.size(); }
  // The next bytes of the burst, at most `most`.
  Bytes take(std::size_t most);
  // The first `sent` bytes of the last piece went out; the rest go again next time.
  void giveBack(const Bytes& piece, std::size_t sent);

 private:
  std::mt19937 random_;
  std::size_t left_ = 0;
  Bytes unsent_;
};

}  // namespace radio
