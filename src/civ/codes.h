#pragma once
// The bytes that travel on the CI-V bus: frame layout, reply headers, the BCD frequency code and
// the mode code. Pure functions only; the serial side lives in the link on top of these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "civ/commands.h"
#include "civ/modes.h"

namespace orvex {

// The most data bytes any command carries (the frequency).
inline constexpr std::size_t maxFrameData = 4;

// The start of the radio's answer to a read: the addresses the other way round (to the
// controller, from the radio), then the command.
std::string replyHeader(civ::Command command, std::uint8_t radio = radioAddress,
                        std::uint8_t controller = controllerAddress);
inline std::string frequencyReplyHeader(std::uint8_t radio = radioAddress,
                                        std::uint8_t controller = controllerAddress) {
  return replyHeader(civ::ReadFrequency, radio, controller);
}
inline std::string modeReplyHeader(std::uint8_t radio = radioAddress,
                                   std::uint8_t controller = controllerAddress) {
  return replyHeader(civ::ReadMode, radio, controller);
}

// Position (from 1) of the first occurrence of header in block; 0 when it is not there.
std::size_t findHeader(std::string_view block, std::string_view header);

// How far a reply has come in a received block. A reply is its header, `length` data bytes (a
// mode reply carries a filter byte after them) and the end byte, with no preamble inside: a
// preamble before the end byte starts another frame and cuts the reply short, and a later reply
// may then be the whole one. Of several whole replies the first is taken.
struct ReplyScan {
  enum class State {
    Absent,      // no reply has begun
    Incomplete,  // the block ends inside a reply, or inside its header: `missing` bytes at least
                 // are still to come
    Cut,         // a reply began and can no longer become whole (another frame began inside it,
                 // or its end byte came before its data), and no whole one follows
    Complete,    // `data` holds the data bytes
  };
  State state = State::Absent;
  std::string_view data;  // Complete: the data bytes
  std::size_t missing = 0;
  // Complete: where the reply lies in the block, from its first preamble byte to after its end.
  std::size_t begin = 0, end = 0;
};
ReplyScan scanReply(std::string_view block, std::string_view header, std::size_t length);

// Two BCD digits for n in 0..99: 27 -> 0x27.
std::uint8_t bcdByte(int n);
// `count` bytes of BCD digits of value, least significant pair first, as CI-V carries
// frequencies; digits beyond them are dropped.
std::string bcdBytes(std::uint64_t value, std::size_t count);
// The value of BCD digits, least significant pair first; nothing when a byte is not two decimal
// digits. The one strict reader: what the radio announces, what the simulator is sent.
std::optional<std::uint64_t> bcdValue(std::span<const std::uint8_t> data);
std::optional<std::uint64_t> bcdValue(std::string_view data);

// The four data bytes of SetFrequency for a kHz text, least significant digit pair first.
// The text's leading number (0 when none) is taken to the nearest hertz, halves to even.
// Negative values and values of 100000 kHz or more do not fit eight digits: nullopt.
std::optional<std::array<std::uint8_t, 4>> encodeFrequency(std::string_view kHzText);

// The panel text for the data of a frequency reply: " 14250.5 KHz", or " NONE" when the digits
// read as 0. The digits are read from the most significant one and end at the first nibble above
// 9: the frequency is the number the decimal digits ahead of it make.
std::string decodeFrequency(std::span<const std::uint8_t> data);
// The hertz the data's digits spell from the most significant one, up to the first nibble above
// 9; 0 when they spell more than eight digits.
std::uint32_t frequencyHzOf(std::span<const std::uint8_t> data);
// The four data bytes of a frequency in hertz (below 100 MHz).
std::array<std::uint8_t, 4> frequencyDataOf(std::uint32_t hz);
// The kHz text of a frequency with every hertz in it and no trailing zeros: 14074055 ->
// "14074.055", 7030000 -> "7030". Exact, with no binary rounding.
std::string exactKHzText(std::uint64_t hz);

// What the frequency prompts of the panel and the directory accept; both limits included.
inline constexpr std::uint32_t kLowestHz = 100'000;
inline constexpr std::uint32_t kHighestHz = 29'999'990;
inline constexpr double kLowestKHz = kLowestHz / 1000.0;
inline constexpr double kHighestKHz = kHighestHz / 1000.0;
// "100 to 29999.99 kHz", for the messages that name the range.
std::string frequencyRangeText();
// In the precision the value is held in, so that a single-precision 29999.99 still passes.
template <class Real>
bool frequencyInRange(Real kHz) {
  return kHz >= static_cast<Real>(kLowestKHz) && kHz <= static_cast<Real>(kHighestKHz);
}

// Whether the value of a kHz text (read as encodeFrequency reads it) is in that range, the upper
// limit taken as a single-precision 29999.99. A directory entry whose frequency text is not is
// treated as one without a frequency: nothing of it is sent.
bool frequencyTextInRange(std::string_view kHzText);

// The mode menus' key letters, in code order.
inline constexpr std::string_view modeLetters = "LUACRF";
// The panel text of a reply that names no frequency or no known mode.
inline constexpr std::string_view noneText = " NONE";

// "LSB ", "USB ", "AM  ", "CW  ", "RTTY", "FM  " for 0..5; " NONE" for any other byte.
std::string_view modeTextOf(std::uint8_t code);
// The code of one of the key letters (upper case only); nullopt for any other character.
std::optional<ModeCode> modeCodeOfLetter(char letter);
std::string_view modeNameOf(ModeCode code);
// The code of a stored name, matched exactly (no trimming, no case folding).
std::optional<ModeCode> modeCodeOfName(std::string_view name);

}  // namespace orvex
