#pragma once
// What the radio announces by itself: with its transceive setting on, every turn of the dial and
// every change of mode goes out to everyone (address 00h) as command 00h (the frequency) or 01h
// (the mode). The decoder takes bytes as they come and gives the complete announcements of our
// radio; everything else on the bus (replies, other stations' frames, fragments) is passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/codes.h"
#include "civ/frame_reading.h"

namespace orvex {

struct TransceiveReport {
  std::optional<std::uint32_t> hz;   // command 00h: the new frequency
  std::optional<std::uint8_t> mode;  // command 01h: the new mode code
};

class TransceiveDecoder {
 public:
  // The announcements completed by `bytes`; a frame cut short stays until its end comes.
  std::vector<TransceiveReport> feed(std::string_view bytes);
  // Whose announcements are ours: the radio's address (28h unless told).
  void setRadio(std::uint8_t address) { radio_ = address; }

 private:
  FrameSplitter splitter_;
  std::uint8_t radio_ = radioAddress;
};

}  // namespace orvex
