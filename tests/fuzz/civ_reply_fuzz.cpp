// The reply handlers' block decoding: the header search, the data taken after it, the frequency
// text of up to four data bytes and the mode text of one byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "civ/codes.h"
#include "fuzz_check.h"
#include "platform/number_form.h"

namespace {

using namespace orvex;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool allBcd(std::span<const std::uint8_t> data) {
  for (std::uint8_t b : data)
    if ((b >> 4) > 9 || (b & 15) > 9) return false;
  return true;
}

// Whether the reply whose header starts at `at` is whole: its end byte comes after its data, and
// no preamble byte comes before that end byte.
bool wholeAt(std::string_view block, std::size_t at, std::size_t headerSize, std::size_t length) {
  std::size_t body = at + headerSize;
  for (std::size_t i = body; i < block.size(); ++i) {
    auto b = static_cast<std::uint8_t>(block[i]);
    if (b == framePreamble) return false;
    if (b == frameEnd) return i - body >= length;
  }
  return false;
}

void checkHeader(std::string_view block, std::string_view header, std::size_t length) {
  const std::size_t p = findHeader(block, header);
  const ReplyScan scan = scanReply(block, header, length);
  FUZZ_CHECK(p == 0 || block.substr(p - 1, header.size()) == header);
  if (p == 0) FUZZ_CHECK(block.find(header) == std::string_view::npos);
  // The first whole reply, if any, is the one taken: its data are the bytes after its header.
  std::size_t first = std::string_view::npos;
  for (std::size_t at = block.find(header); at != std::string_view::npos;
       at = block.find(header, at + 1)) {
    if (wholeAt(block, at, header.size(), length)) {
      first = at;
      break;
    }
  }
  if (first != std::string_view::npos) {
    FUZZ_CHECK(scan.state == ReplyScan::State::Complete);
    FUZZ_CHECK(scan.begin == first);
    FUZZ_CHECK(scan.data == block.substr(first + header.size(), length));
    FUZZ_CHECK(scan.data.data() == block.data() + first + header.size());
    FUZZ_CHECK(scan.end > scan.begin && static_cast<std::uint8_t>(block[scan.end - 1]) == frameEnd);
    return;
  }
  FUZZ_CHECK(scan.state != ReplyScan::State::Complete && scan.data.empty());
  // Still to come only when the block ends inside a header or a reply with nothing ended or begun
  // after it; then at least the rest of the header, the data and the end byte are missing.
  if (scan.state == ReplyScan::State::Incomplete) {
    FUZZ_CHECK(scan.missing >= 1 && scan.missing <= header.size() + length);
    std::size_t last = block.rfind(header);
    if (last != std::string_view::npos && block.size() - last >= header.size()) {
      std::string_view rest = block.substr(last + header.size());
      FUZZ_CHECK(rest.find(static_cast<char>(framePreamble)) == std::string_view::npos);
      FUZZ_CHECK(rest.find(static_cast<char>(frameEnd)) == std::string_view::npos);
      FUZZ_CHECK(scan.missing == length - std::min(rest.size(), length) + 1);
    }
  }
  if (scan.state == ReplyScan::State::Absent) FUZZ_CHECK(p == 0);
}

// The frequency of data that hold a nibble above 9 is the number the decimal digits ahead of
// the first such nibble make, most significant first: the same text as the BCD bytes of that
// number. A nibble above 9 is never a digit of its own.
void checkNonDecimalNibbles(std::span<const std::uint8_t> data) {
  long leading = 0;
  bool stopped = false;
  for (auto it = data.rbegin(); it != data.rend() && !stopped; ++it) {
    for (int nibble : {*it >> 4, *it & 15}) {
      if (nibble > 9) {
        stopped = true;
        break;
      }
      leading = leading * 10 + nibble;
    }
  }
  if (!stopped) return;
  std::array<std::uint8_t, 4> bcd{};
  for (std::uint8_t& byte : bcd) {
    byte = bcdByte(static_cast<int>(leading % 100));
    leading /= 100;
  }
  FUZZ_CHECK(decodeFrequency(data) == decodeFrequency(bcd));
}

void checkFrequency(std::span<const std::uint8_t> data) {
  checkNonDecimalNibbles(data);
  std::string text = decodeFrequency(data);
  if (text == noneText) return;
  FUZZ_CHECK(text.size() > 5 && text.front() == ' ' && text.ends_with(" KHz"));
  std::string kHz = text.substr(0, text.size() - 4);
  FUZZ_CHECK(numberItemValue(kHz).has_value() && *numberItemValue(kHz) > 0);
  if (data.size() != 4 || !allBcd(data)) return;
  // Four BCD bytes below 10 MHz are seven digits of hertz: the text carries them all, and the
  // encoder gives the same bytes back. Above, the panel shows seven digits of the eight, and the
  // single-precision steps on the way (the hertz, the division, the ten-hertz last digit) stay
  // within 4 + 4 + 5 Hz.
  long hertz = 0;
  for (auto it = data.rbegin(); it != data.rend(); ++it)
    hertz = hertz * 100 + (*it >> 4) * 10 + (*it & 15);
  auto encoded = encodeFrequency(kHz);
  // 99999999 Hz in single precision is 100000 kHz, one past what the encoder takes.
  if (*numberItemValue(kHz) >= 100000) return;
  FUZZ_CHECK(encoded.has_value());
  if (hertz < 10'000'000) {
    FUZZ_CHECK(std::equal(encoded->begin(), encoded->end(), data.begin()));
  } else {
    long back = 0;
    for (auto it = encoded->rbegin(); it != encoded->rend(); ++it)
      back = back * 100 + (*it >> 4) * 10 + (*it & 15);
    FUZZ_CHECK(std::labs(back - hertz) <= 13);
  }
}

void checkMode(std::uint8_t code) {
  std::string_view text = modeTextOf(code);
  if (code >= modeNames.size()) {
    FUZZ_CHECK(text == noneText);
    return;
  }
  FUZZ_CHECK(text.size() == 4 && text.substr(0, modeNames[code].size()) == modeNames[code]);
  FUZZ_CHECK(modeCodeOfName(modeNames[code]) == static_cast<ModeCode>(code));
  FUZZ_CHECK(modeCodeOfLetter(modeLetters[code]) == static_cast<ModeCode>(code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view block(reinterpret_cast<const char*>(bytes), size);
  checkHeader(block, frequencyReplyHeader(), 4);
  checkHeader(block, modeReplyHeader(), 1);
  checkFrequency(bytesOf(scanReply(block, frequencyReplyHeader(), 4).data));
  checkFrequency(bytesOf(block.substr(0, 4)));
  std::string_view mode = scanReply(block, modeReplyHeader(), 1).data;
  if (!mode.empty()) checkMode(static_cast<std::uint8_t>(mode[0]));
  if (size > 0) checkMode(bytes[0]);
  return 0;
}
