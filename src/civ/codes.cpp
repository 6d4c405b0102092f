#include "civ/codes.h"

#include <algorithm>

#include "platform/number_form.h"

namespace orvex {

namespace {

// Eight decimal digits of hertz.
constexpr long hertzLimit = 100'000'000;

}  // namespace

std::string replyHeader(civ::Command command, std::uint8_t radio, std::uint8_t controller) {
  return {static_cast<char>(framePreamble), static_cast<char>(framePreamble),
          static_cast<char>(controller), static_cast<char>(radio), static_cast<char>(command)};
}

std::size_t findHeader(std::string_view block, std::string_view header) {
  std::size_t at = block.find(header);
  return at == std::string_view::npos ? 0 : at + 1;
}

ReplyScan scanReply(std::string_view block, std::string_view header, std::size_t length) {
  ReplyScan scan;
  const char pre = static_cast<char>(framePreamble), end = static_cast<char>(frameEnd);
  bool cut = false;
  std::size_t from = 0;
  for (std::size_t at; (at = block.find(header, from)) != std::string_view::npos;) {
    const std::size_t body = at + header.size();
    const std::size_t stop = block.find(end, body);
    const std::size_t next = block.find(pre, body);
    if (stop != std::string_view::npos && (next == std::string_view::npos || stop < next)) {
      if (stop - body >= length) {
        scan.state = ReplyScan::State::Complete;
        scan.data = block.substr(body, length);
        scan.begin = at;
        scan.end = stop + 1;
        return scan;
      }
      cut = true;  // ended before its data
      from = stop + 1;
    } else if (next != std::string_view::npos) {
      cut = true;  // another frame began inside it
      from = next;
    } else {
      scan.state = cut ? ReplyScan::State::Cut : ReplyScan::State::Incomplete;
      std::size_t have = std::min(block.size() - body, length);
      scan.missing = cut ? 0 : length - have + 1;
      return scan;
    }
  }
  // The block may end inside a header: its first bytes are the last of the block.
  for (std::size_t k = std::min(header.size() - 1, block.size() - std::min(from, block.size()));
       k > 0; --k) {
    if (block.substr(block.size() - k) == header.substr(0, k)) {
      if (!cut) {
        scan.state = ReplyScan::State::Incomplete;
        scan.missing = header.size() - k + length + 1;
      }
      break;
    }
  }
  if (cut) scan.state = ReplyScan::State::Cut;
  return scan;
}

std::uint8_t bcdByte(int n) { return static_cast<std::uint8_t>((n / 10) * 16 + n % 10); }

std::string bcdBytes(std::uint64_t value, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i, value /= 100)
    bytes.push_back(static_cast<char>(bcdByte(static_cast<int>(value % 100))));
  return bytes;
}

std::optional<std::uint64_t> bcdValue(std::span<const std::uint8_t> data) {
  std::uint64_t value = 0;
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    if ((*it >> 4) > 9 || (*it & 15) > 9) return std::nullopt;
    value = value * 100 + (*it >> 4) * 10 + (*it & 15);
  }
  return value;
}

std::optional<std::uint64_t> bcdValue(std::string_view data) {
  return bcdValue(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                                data.size()));
}

std::optional<std::array<std::uint8_t, 4>> encodeFrequency(std::string_view kHzText) {
  double kHz = valueOfText(kHzText);
  double hertz = kHz * 1000.0;
  // Checked before rounding so that an infinite or huge value never reaches the conversion.
  if (kHz < 0 || !(hertz < static_cast<double>(hertzLimit))) return std::nullopt;
  long whole = roundHalfEven(hertz);
  if (whole >= hertzLimit) return std::nullopt;
  return frequencyDataOf(static_cast<std::uint32_t>(whole));
}

std::string decodeFrequency(std::span<const std::uint8_t> data) {
  float hertz = static_cast<float>(frequencyHzOf(data));
  if (hertz == 0) return std::string(noneText);
  return numberText(hertz / 1000.0f) + " KHz";
}

std::uint32_t frequencyHzOf(std::span<const std::uint8_t> data) {
  std::uint32_t hz = 0;
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    if ((*it >> 4) > 9) break;
    hz = hz * 10 + (*it >> 4);
    if ((*it & 0x0F) > 9) break;
    hz = hz * 10 + (*it & 0x0F);
    if (hz > 99999999) return 0;
  }
  return hz;
}

std::array<std::uint8_t, 4> frequencyDataOf(std::uint32_t hz) {
  std::string digits = bcdBytes(hz, 4);
  std::array<std::uint8_t, 4> data{};
  std::copy(digits.begin(), digits.end(), data.begin());
  return data;
}

std::string exactKHzText(std::uint64_t hz) {
  std::string text = std::to_string(hz / 1000);
  if (std::uint64_t rest = hz % 1000) {
    std::string decimals = std::to_string(1000 + rest).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

std::string_view modeTextOf(std::uint8_t code) {
  return code < kModes.size() ? kModes[code].panelText : noneText;
}

std::optional<ModeCode> modeCodeOfLetter(char letter) {
  std::size_t at = modeLetters.find(letter);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<ModeCode>(at);
}

std::string_view modeNameOf(ModeCode code) { return modeNames.at(static_cast<std::size_t>(code)); }

std::optional<ModeCode> modeCodeOfName(std::string_view name) {
  for (std::size_t i = 0; i < modeNames.size(); ++i) {
    if (modeNames[i] == name) return static_cast<ModeCode>(i);
  }
  return std::nullopt;
}

std::string frequencyRangeText() {
  return exactKHzText(kLowestHz) + " to " + exactKHzText(kHighestHz) + " kHz";
}

bool frequencyTextInRange(std::string_view kHzText) {
  // Compared as doubles, so that no value is narrowed to single precision out of its range.
  double kHz = valueOfText(kHzText);
  return kHz >= kLowestKHz && kHz <= static_cast<double>(static_cast<float>(kHighestKHz));
}

}  // namespace orvex
