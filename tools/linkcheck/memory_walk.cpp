// The walk of the radio's memory channels: the radio has no command that reads a channel back,
// so each is selected and the radio's frequency and mode are read, as a panel operator would.

#include <charconv>
#include <cstdio>

#include "civ/codes.h"
#include "linkcheck/link_check.h"

namespace orvex::linkcheck {

namespace {

// The radio's pause after each frame, as the program keeps it.
constexpr double kRadioPause = 0.2;

}  // namespace

// Words the closing "the radio is left on" line of a walk; Channel leaves the switch to be joined
// with its number below.
std::string WalkBack::text() const {
  switch (side) {
    case Side::VfoA: return "VFO A";
    case Side::VfoB: return "VFO B";
    case Side::Channel: break;
  }
  return "memory channel " + std::to_string(channel);
}

WalkBack walkBackOf(const std::string& text, const MemoryLimits& limits) {
  WalkBack back;
  // An untouched WalkBack already stands for VFO A.
  if (text == "vfo-a") return back;
  if (text == "vfo-b") {
    back.side = WalkBack::Side::VfoB;
    return back;
  }
  int n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that is no digit, so the end check refuses "7x"; empty
  // text and a number too big for int come back as errors. With limits 1 to 26, "26" passes and
  // "27" or "-1" is refused.
  if (error != std::errc() || end != text.data() + text.size() || n < limits.firstChannel ||
      n > limits.lastChannel)
    throw ArgumentError("--back is vfo-a, vfo-b or a channel " +
                        std::to_string(limits.firstChannel) + " to " +
                        std::to_string(limits.lastChannel) + ", not '" + text + "'");
  back.side = WalkBack::Side::Channel;
  back.channel = n;
  return back;
}

std::string channelReadLine(const ChannelRead& read) {
  std::string line = std::to_string(read.channel) + " ";
  if (!read.answered()) return line + "no reply";
  std::string mode;
  // The mode is the raw byte the radio sent, so one above Fm has no name to look up: 12h prints as
  // "mode 12h".
  if (*read.mode <= static_cast<std::uint8_t>(ModeCode::Fm)) {
    mode = modeNameOf(static_cast<ModeCode>(*read.mode));
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "mode %02Xh", *read.mode);
    mode = code;
  }
  return line + exactKHzText(*read.hz) + " " + mode;
}

// Works on its own copy of the record and returns it. A silent channel keeps its old entry, while
// an answered one is replaced whole or added.
MemoryRecord refreshedRecord(MemoryRecord record, const std::vector<ChannelRead>& reads,
                             const std::string& when) {
  for (const ChannelRead& read : reads) {
    if (!read.answered()) continue;
    MemoryChannel fresh;
    fresh.hz = *read.hz;
    if (*read.mode <= static_cast<std::uint8_t>(ModeCode::Fm))
      fresh.mode = static_cast<ModeCode>(*read.mode);
    fresh.how = MemoryWrite::ReadBack;
    fresh.when = when;
    auto known = record.channels.find(read.channel);
    // A name survives only if frequency and mode both match: one given at 10125 kHz CW is dropped
    // when the channel now reads 10126 kHz CW.
    if (known != record.channels.end() && known->second.hz == fresh.hz &&
        known->second.mode == fresh.mode)
      fresh.name = known->second.name;
    record.channels[read.channel] = fresh;
  }
  return record;
}

// Sends a command without judging its answer: what arrives is left aside, and the pause spaces it
// from the next frame. The channel must be open already.
void LinkCheck::tell(std::uint8_t command, std::span<const std::uint8_t> data) {
  std::vector<Arrival> answer;
  waitForQuiet(answer);
  channel_->write(
      commandBytes(command, {reinterpret_cast<const char*>(data.data()), data.size()}, expected_));
  listen(kRadioPause);
}

// Gives one entry per channel in ascending order, silent ones included. The caller takes an empty
// result as a port that did not open and exits with 2.
std::vector<ChannelRead> LinkCheck::readMemories(const MemoryLimits& limits, const WalkBack& back,
                                                 const Output& progress) {
  std::vector<ChannelRead> reads;
  if (!open(expectedRate_)) return reads;
  lastArrival_ = pollPoint_.clock().now();
  std::vector<Arrival> cut;
  waitForQuiet(cut);  // a frame under way at the open is not an answer
  auto select = [&](int channel) {
    // The number goes first, as one BCD byte (channel 26 is sent as 26h), then the bare command
    // puts the radio on that memory.
    std::array<std::uint8_t, 1> number{bcdByte(channel)};
    tell(civ::SelectMemory, number);
    tell(civ::SelectMemory);
  };
  for (int channel = limits.firstChannel; channel <= limits.lastChannel; ++channel) {
    progress("channel " + std::to_string(channel) + " of " + std::to_string(limits.lastChannel));
    select(channel);
    ChannelRead read{channel, {}, {}};
    Exchange frequency = ask(expected_, civ::ReadFrequency);
    // Four bytes hold eight BCD digits, down to the hertz; a shorter reply leaves the channel
    // without a frequency, and the mode is then not asked for.
    if (frequency.reply && frequency.reply->frame.data().size() >= 4) {
      std::string_view data = frequency.reply->frame.data();
      std::vector<std::uint8_t> digits(data.begin(), data.begin() + 4);
      read.hz = frequencyHzOf(digits);
      Exchange mode = ask(expected_, civ::ReadMode);
      if (mode.reply) read.mode = static_cast<std::uint8_t>(mode.reply->frame.data()[0]);
    }
    reads.push_back(read);
  }
  // Has to come before close(), as these selects still go out through the open port.
  switch (back.side) {
    case WalkBack::Side::VfoA:
    case WalkBack::Side::VfoB: {
      std::array<std::uint8_t, 1> vfo{back.side == WalkBack::Side::VfoA ? civ::vfoA : civ::vfoB};
      tell(civ::SelectVfo, vfo);
      break;
    }
    case WalkBack::Side::Channel: select(back.channel); break;
  }
  close();
  return reads;
}

}  // namespace orvex::linkcheck
