/*
 * Turns rigctld command lines into requests and requests into reply text, without touching a
 * socket or the radio. A line is split into words, each command is looked up in one constant
 * table, and its row says how many arguments to take and how the reply will end. Argument checks
 * happen at parse time, so a bad value becomes a refused request carrying its own error code. The
 * reply side then formats a request against a snapshot of the radio's record, using the same table
 * row for labels and ending. Requests point into that table rather than copying rows, and nothing
 * else is shared between parsing and replying except some mode text built once.
 */
#include "net/rig_protocol.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "civ/codes.h"
#include "platform/version.h"

namespace orvex {

namespace {

using E = RigEnding;

// The commands this radio answers, by their one-letter and their long names, as Hamlib's
// rigctld table has them: what goes in, the labels of what comes out, how the reply ends.
// Columns: letter, long name, action, arguments in, labels out, plain ending, sets the radio,
// takes a VFO word.
constexpr RigCommand kCommands[] = {
    {'f', "get_freq", RigAction::GetFrequency, 0, {"Frequency"}, E::Values, false, true},
    {'F', "set_freq", RigAction::SetFrequency, 1, {}, E::Result, true, true},
    {'m', "get_mode", RigAction::GetMode, 0, {"Mode", "Passband"}, E::Values, false, true},
    {'M', "set_mode", RigAction::SetMode, 2, {}, E::Result, true, true},
    {'v', "get_vfo", RigAction::GetVfo, 0, {"VFO"}},
    {'V', "set_vfo", RigAction::SetVfo, 1, {}, E::Result, true},
    {'s', "get_split_vfo", RigAction::GetSplit, 0, {"Split", "TX VFO"}, E::Values, false, true},
    {'S', "set_split_vfo", RigAction::SetSplit, 2, {}, E::Result, false, true},
    {'t', "get_ptt", RigAction::GetPtt, 0, {"PTT"}, E::Values, false, true},
    {'T', "set_ptt", RigAction::SetPtt, 1, {}, E::Result, false, true},
    {'e', "get_mem", RigAction::GetMemory, 0, {"Memory#"}, E::Values, false, true},
    {'E', "set_mem", RigAction::SetMemory, 1, {}, E::Result, true, true},
    {'l', "get_level", RigAction::GetLevel, 1, {"Level Value"}, E::Values, false, true},
    {'q', "quit", RigAction::Quit, 0, {}},
    {'1', "dump_caps", RigAction::DumpCaps, 0, {""}, E::Result},
    {0, "get_powerstat", RigAction::GetPowerStatus, 0, {"Power Status"}},
    {0, "get_lock_mode", RigAction::GetLockMode, 0, {"Locked"}, E::Result},
    {0, "chk_vfo", RigAction::CheckVfo, 0, {"ChkVFO"}, E::Bare},
    {0, "dump_state", RigAction::DumpState, 0, {""}},
    {0, "get_vfo_info", RigAction::GetVfoInfo, 1, {"Freq", "Mode", "Width", "Split", "SatMode"}},
    {0, "get_vfo_list", RigAction::GetVfoList, 0, {"VFOs"}},
    {0, "get_modes", RigAction::GetModes, 0, {"Modes"}},
};

// The sides the radio has.
constexpr std::string_view kVfoMask = "0x10000003";  // VFO A, VFO B, memory

// A range's end as the dumps give it: the edge of its last 10 Hz step, to the whole kilohertz
// (29999.99 kHz is reported as 30000000 Hz).
std::uint32_t reportedEnd(std::uint32_t highHz) { return (highHz + 999) / 1000 * 1000; }

// Runs of blanks and tabs count as one gap, so no word returned is ever empty; a blank line gives
// an empty list. The words are views into `line`, whose characters must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole text must be a number: "12a", "" and "+5" give nothing, as does a value too large for
// a long. "-5" is accepted here, so callers check the range themselves.
std::optional<long> wholeNumber(std::string_view text) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A frequency as Hamlib's clients write it: "14074000" or "14074000.000000".
std::optional<double> realNumber(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise, hence the copy; the length
  // limit keeps that copy small.
  if (text.empty() || text.size() > 40) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // strtod stops at the first character it cannot use, so stopping short of the end means trailing
  // junk. It also reads "inf" and "nan", which the finite check turns away before any rounding to
  // an integer.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string_view vfoName(RigVfo vfo) {
  switch (vfo) {
    case RigVfo::B: return "VFOB";
    case RigVfo::Memory: return "MEM";
    default: return "VFOA";
  }
}

// A VFO word of Hamlib's: a side, or the current one.
struct VfoWord {
  std::optional<RigVfo> side;  // none: the current side
};
// Two levels of "none" matter here: an empty result means the word is no VFO word at all, while a
// VfoWord with an empty side means the current side. The comparison is case-sensitive.
std::optional<VfoWord> vfoWord(std::string_view word) {
  if (word == "VFOA" || word == "Main") return VfoWord{RigVfo::A};
  if (word == "VFOB" || word == "Sub") return VfoWord{RigVfo::B};
  if (word == "MEM") return VfoWord{RigVfo::Memory};
  // Without split the radio sends and receives on the side it is on.
  if (word == "currVFO" || word == "TX" || word == "RX") return VfoWord{};
  return std::nullopt;
}

// Only the action and the error change. The command row, name and arguments stay, so an extended
// reply can still echo what was refused.
RigRequest refused(RigRequest request, int error) {
  request.action = RigAction::Refused;
  request.error = error;
  return request;
}

// Fill in the arguments of a command; a bad one refuses the request.
RigRequest withArguments(RigRequest request, const std::vector<std::string_view>& args,
                         const RigFacts& radio) {
  // The caller has already matched the argument count to the table row, and the args[0] and
  // args[1] below rely on that. A change to a row's argument count must be matched here.
  switch (request.action) {
    case RigAction::SetFrequency: {
      // To the nearest hertz, in one of the radio's ranges.
      std::optional<double> hz = realNumber(args[0]);
      // The half hertz on either side fits the rounding below. With a range of 100000 to 29999990,
      // 99999.5 passes and rounds up to 100000, while 29999990.5 is refused because it would round
      // to 29999991. An unreadable number leaves inRange false, so *hz is read only when it
      // exists.
      bool inRange = false;
      for (const auto& [low, high] : radio.rangesHz)
        inRange = inRange || (hz && *hz >= low - 0.5 && *hz < high + 0.5);
      if (!inRange) return refused(request, rigerr::InvalidArgument);
      request.hz = static_cast<std::uint32_t>(std::llround(*hz));
      return request;
    }
    case RigAction::SetMode: {
      std::optional<ModeCode> mode = modeOfClientName(args[0]);
      // The passband must be a whole number, but its value is dropped: the mode alone is stored,
      // and reads report the passband from the mode's own row.
      if (!mode || !wholeNumber(args[1])) return refused(request, rigerr::InvalidArgument);
      request.mode = *mode;
      return request;
    }
    case RigAction::SetVfo:
    case RigAction::GetVfoInfo: {
      std::optional<VfoWord> vfo = vfoWord(args[0]);
      if (!vfo) return refused(request, rigerr::InvalidArgument);
      // The same word lands in different fields. A read stores it as its target, where none means
      // the current side. A set stores the side to switch to, or marks itself as a no-op for words
      // such as "currVFO".
      if (request.action == RigAction::GetVfoInfo)
        request.target = vfo->side;
      else if (vfo->side)
        request.vfo = *vfo->side;
      else
        request.sameVfo = true;
      return request;
    }
    case RigAction::SetSplit:
      // The first argument alone decides: "0" is accepted with nothing to do, "1" is understood
      // but not available, and anything else is malformed. The second argument, the transmit side,
      // is not examined.
      if (args[0] == "0") return request;
      if (args[0] == "1") return refused(request, rigerr::NotAvailable);
      return refused(request, rigerr::InvalidArgument);
    case RigAction::SetPtt:
      // Nothing transmits through this link: receive is all there is to set.
      if (args[0] == "0") return request;
      // These are valid PTT values in Hamlib, so they get "not available" rather than the "invalid
      // argument" given to other words.
      if (args[0] == "1" || args[0] == "2" || args[0] == "3")
        return refused(request, rigerr::NotAvailable);
      return refused(request, rigerr::InvalidArgument);
    case RigAction::SetMemory: {
      std::optional<long> channel = wholeNumber(args[0]);
      // Both ends are included, so the default facts accept 1 to 26. Comparing as long before the
      // cast keeps a huge number from being cut down to a valid channel.
      if (!channel || *channel < radio.firstChannel || *channel > radio.lastChannel)
        return refused(request, rigerr::InvalidArgument);
      request.channel = static_cast<int>(*channel);
      return request;
    }
    case RigAction::GetLevel:
      return refused(request, rigerr::InvalidArgument);  // this radio reports no level
    default: return request;
  }
}

// A 64-bit value needs at most 16 hexadecimal digits, so the buffer cannot run out and the
// conversion result needs no check. to_chars writes no terminator, so the string is built from the
// two pointers. For example, 255 gives "0xff".
std::string hexMask(std::uint64_t mask) {
  char text[24];
  auto [end, error] = std::to_chars(text, text + sizeof text, mask, 16);
  (void)error;
  return "0x" + std::string(text, end);
}

std::uint64_t allModes() {
  std::uint64_t mask = 0;
  for (const ModeRow& row : kModes) mask |= row.hamlibBit;
  return mask;
}

std::string servedVersion() { return "ORVEX " + std::string(programVersion()); }

// Clients read the first part of this text by position, so the order and number of lines matter as
// much as their content. Lists of varying length end with a row of zeros; removing one would make
// a client read the following lines as more entries.
std::string dumpState(const RigFacts& radio) {
  std::string modes = hexMask(allModes());
  std::string vfos = " " + std::string(kVfoMask) + " 0x1\n";
  // One line per range: low end, high end, modes, the two power figures, then the VFO and antenna
  // masks. The default range starts "100000.000000 30000000.000000". It serves both the receive
  // list, with power -1 -1, and the transmit list after it.
  auto ranges = [&](const std::string& power) {
    std::string lines;
    for (const auto& [low, high] : radio.rangesHz)
      lines += std::to_string(low) + ".000000 " + std::to_string(reportedEnd(high)) + ".000000 " +
               modes + power + vfos;
    return lines;
  };
  std::string s;
  s += "1\n";  // protocol version: the key=value lines up to "done" follow the capabilities
  s += std::to_string(radio.model) + "\n";
  s += "0\n";  // ITU region (unused)
  s += ranges(" -1 -1");
  s += "0 0 0 0 0 0 0\n";
  s += ranges(" 5000 100000");
  s += "0 0 0 0 0 0 0\n";
  // The tuning steps: one entry, 10 Hz for every mode, closed by its own zero row. The filter list
  // that follows has one line per mode, in table order.
  s += modes + " 10\n";
  s += "0 0\n";
  for (const ModeRow& row : kModes)
    s += hexMask(row.hamlibBit) + " " + std::to_string(row.passband) + "\n";
  s += "0 0\n";
  s += "0\n0\n0\n0\n";                    // no RIT, no XIT, no IF shift, no announcements
  s += "\n\n";                            // no preamplifier, no attenuator steps
  s += "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\n";  // no functions, levels or parameters
  s += "vfo_ops=0x0\nptt_type=0x0\n";
  // Frequency and mode are read and set by side: a client then reads VFO B's record without
  // switching the radio to it.
  s += "targetable_vfo=0x3\n";
  s += "has_set_vfo=1\nhas_get_vfo=1\nhas_set_freq=1\nhas_get_freq=1\n";
  // A set with its status request takes up to 0.8 s; Hamlib adds half a second to this.
  s += "timeout=2000\n";
  s += "rig_model=" + std::to_string(radio.model) + "\n";
  s += "rigctld_version=" + servedVersion() + "\n";
  s += "hamlib_version=" + servedVersion() + "\n";
  // Ends the key=value lines; a client keeps reading until it meets this word.
  s += "done\n";
  return s;
}

// Tenths of a kilohertz are cut off, not rounded: 6000 gives "6 kHz", 2400 gives "2.4 kHz", 2450
// also gives "2.4 kHz", and 500 gives "500 Hz".
std::string passbandText(int hz) {
  if (hz >= 1000 && hz % 1000 == 0) return std::to_string(hz / 1000) + " kHz";
  if (hz >= 1000) return std::to_string(hz / 1000) + "." + std::to_string(hz % 1000 / 100) + " kHz";
  return std::to_string(hz) + " Hz";
}

// Each name is followed by a blank, the last one included, and callers append directly after it.
std::string modeList() {
  std::string s;
  for (const ModeRow& row : kModes) s += std::string(row.name) + " ";
  return s;
}

// Built on the first call and kept for the life of the program, which works because it depends on
// the constant mode table and not on the radio's facts. Each mode has a single passband, so the
// normal, narrow and wide widths are the same.
const std::string& modesText() {
  static const std::string text = [] {
    std::string s = modeList() + "\nBandwidths:";
    for (const ModeRow& row : kModes) {
      std::string width = passbandText(row.passband);
      s += "\n\t" + std::string(row.name) + "\tNormal: " + width + ",\tNarrow: " + width +
           ",\tWide: " + width;
    }
    return s;
  }();
  return text;
}

// Hamlib 4.6's capability dump: the lines loggers read, a tab after each colon.
std::string dumpCaps(const RigFacts& radio) {
  auto flag = [](std::string_view what, bool yes) {
    return std::string(what) + ":\t" + (yes ? "Y" : "N") + "\n";
  };
  std::string s;
  s += "Caps dump for model: " + std::to_string(radio.model) + "\n";
  s += "Model name:\t" + radio.modelName + "\n";
  s += "Mfg name:\tIcom\n";
  s += "Hamlib version:\t" + servedVersion() + "\n";
  s += "Backend version:\t" + std::string(programVersion()) + "\n";
  s += "Backend copyright:\tLGPL\n";
  s += "Backend status:\tStable\n";
  s += "Rig type:\tTransceiver \n";
  s += "PTT type:\tNone\n";
  s += "DCD type:\tNone\n";
  s += "Port type:\tNetwork link\n";
  s += "Targetable features: FREQ MODE\n";
  s += "Announce: 0x0\n";
  s += "Preamp: None\n";
  s += "Attenuator: None\n";
  s += "AGC levels:\n";
  s += "CTCSS: None\n";
  s += "DCS: None\n";
  s += "Get functions: \nSet functions: \nExtra functions:\n";
  s += "Get level: \nSet level: \nExtra levels:\n";
  s += "Get parameters: \nSet parameters: \nExtra parameters:\n";
  s += "Mode list: " + modeList() + "\n";
  s += "VFO list: VFOA VFOB MEM \n";
  s += "VFO Ops: \nScan Ops: \n";
  s += "Number of banks:\t0\n";
  s += "Memory name desc size:\t0\n";
  s += "Memories:\n\t" + std::to_string(radio.firstChannel) + ".." +
       std::to_string(radio.lastChannel) + ":   \tMEM\n\t  Mem caps: FREQ MODE \n";
  // Built apart from the main text because the receive heading must come first. Each range repeats
  // the full VFO and mode lists under its own line.
  std::string range;
  for (const auto& [low, high] : radio.rangesHz)
    range += "\t" + std::to_string(low) + " Hz - " + std::to_string(reportedEnd(high)) +
             " Hz\n\t\tVFO list: VFOA VFOB MEM \n" + "\t\tMode list: " + modeList() + "\n";
  s += "TX ranges #1 for ITU:\n";
  s += "RX ranges #1 for ITU:\n" + range;
  s += "Tuning steps:\n\t" + modeList() + ":   \t10 Hz\n";
  s += "Tuning steps status:\tOK (0)\n";
  s += "Filters:";
  for (const ModeRow& row : kModes)
    s += "\n\t" + std::string(row.name) + ":   \t" + passbandText(row.passband);
  // Reuses the mode text from "Bandwidths:" onward, skipping the mode list in front of it. The
  // word must stay in modesText(): if the search found nothing, substr would throw.
  s += "\n" + modesText().substr(modesText().find("Bandwidths:")) + "\n";
  s += "Spectrum scopes: None\n";
  s += "Has priv data:\tN\nHas Init:\tN\nHas Cleanup:\tN\nHas Open:\tY\nHas Close:\tY\n";
  // Fixed answers, printed in this order. They are separate from the command table, so a command
  // added or dropped there does not change them.
  const struct {
    std::string_view what;
    bool yes;
  } flags[] = {
      {"Can set Conf", false},
      {"Can get Conf", false},
      {"Can set Frequency", true},
      {"Can get Frequency", true},
      {"Can set Mode", true},
      {"Can get Mode", true},
      {"Can set VFO", true},
      {"Can get VFO", true},
      {"Can set PTT", false},
      {"Can get PTT", true},
      {"Can get DCD", false},
      {"Can set Repeater Duplex", false},
      {"Can get Repeater Duplex", false},
      {"Can set Repeater Offset", false},
      {"Can get Repeater Offset", false},
      {"Can set Split Freq", false},
      {"Can get Split Freq", false},
      {"Can set Split Mode", false},
      {"Can get Split Mode", false},
      {"Can set Split VFO", false},
      {"Can get Split VFO", true},
      {"Can set Tuning Step", false},
      {"Can get Tuning Step", false},
      {"Can set RIT", false},
      {"Can get RIT", false},
      {"Can set XIT", false},
      {"Can get XIT", false},
      {"Can set CTCSS", false},
      {"Can get CTCSS", false},
      {"Can set DCS", false},
      {"Can get DCS", false},
      {"Can set CTCSS Squelch", false},
      {"Can get CTCSS Squelch", false},
      {"Can set DCS Squelch", false},
      {"Can get DCS Squelch", false},
      {"Can set Power Stat", false},
      {"Can get Power Stat", false},
      {"Can Reset", false},
      {"Can get Ant", false},
      {"Can set Ant", false},
      {"Can set Transceive", false},
      {"Can get Transceive", false},
      {"Can set Func", false},
      {"Can get Func", false},
      {"Can set Level", false},
      {"Can get Level", false},
      {"Can set Param", false},
      {"Can get Param", false},
      {"Can send DTMF", false},
      {"Can recv DTMF", false},
      {"Can send Morse", false},
      {"Can stop Morse", false},
      {"Can wait Morse", false},
      {"Can send Voice", false},
      {"Can decode Events", false},
      {"Can set Bank", false},
      {"Can set Mem", true},
      {"Can get Mem", true},
      {"Can set Channel", false},
      {"Can get Channel", false},
      {"Can ctl Mem/VFO", false},
      {"Can Scan", false},
      {"Can get Info", false},
      {"Can get power2mW", false},
      {"Can get mW2power", false},
  };
  for (const auto& f : flags) s += flag(f.what, f.yes);
  s += "\nOverall backend warnings: 0\n";
  return s;
}

// The match is exact and case-sensitive. The pointer leads into the constant table, so a request
// can hold it for as long as it likes.
const RigCommand* commandNamed(std::string_view name) {
  for (const RigCommand& c : kCommands)
    if (c.longName == name) return &c;
  return nullptr;
}

// Case matters for letters, since 'f' reads and 'F' sets; only 'Q' is folded, into quit. Rows with
// letter 0 are skipped so that a zero character in the input cannot match a command that has just
// a long name.
const RigCommand* commandLettered(char letter) {
  if (letter == 'Q') letter = 'q';
  for (const RigCommand& c : kCommands)
    if (c.letter != 0 && c.letter == letter) return &c;
  return nullptr;
}

// The values of a read, by the row's labels; `error` is set when the read fails. A failed
// vfo_info still prints its five values, as rigctld does.
std::vector<std::string> valuesOf(const RigRequest& request, const RigReading& reading,
                                  int& error) {
  // The side named in the request wins; otherwise it is the side the radio is on.
  const RigSide& side = reading.side(request.target.value_or(reading.vfo));
  auto modeName = [&] { return std::string(side.mode ? rigModeName(*side.mode) : "None"); };
  auto width = [&] { return std::to_string(side.mode ? rigPassband(*side.mode) : 0); };
  // The reads of the radio's record (the rest are fixed answers); only the frequency and mode
  // are kept by side.
  const RigAction action = request.action;
  // Besides the two named actions, this takes in the table's reads that accept a VFO word. So
  // get_ptt and get_split_vfo also fail while the radio is unavailable, although parts of their
  // answers are fixed. Giving a new row takesVfo with a Values ending brings it under this rule.
  bool ofRecord = action == RigAction::GetVfo || action == RigAction::GetVfoInfo ||
                  (request.command->takesVfo && request.command->ending == RigEnding::Values);
  bool ofSide = action == RigAction::GetFrequency || action == RigAction::GetMode ||
                action == RigAction::GetVfoInfo;
  // Unavailability is tested first, so a closed port gives the timeout code even for a side that
  // was never reported.
  if (ofRecord && !reading.available)
    error = rigerr::TimedOut;
  else if (ofSide && !side.reported)
    error = rigerr::NotAvailable;
  if (request.action == RigAction::GetVfoInfo) {
    if (error) return {"0", "None", "0", "0", "0"};
    return {std::to_string(side.hz), modeName(), width(), "0", "0"};
  }
  if (error) return {};
  switch (request.action) {
    case RigAction::GetFrequency: return {std::to_string(side.hz)};
    case RigAction::GetMode: return {modeName(), width()};
    case RigAction::GetVfo: return {std::string(vfoName(reading.vfo))};
    case RigAction::GetSplit: return {"0", std::string(vfoName(reading.vfo))};
    case RigAction::GetPtt: return {"0"};
    case RigAction::GetMemory: return {std::to_string(reading.memory)};
    case RigAction::GetPowerStatus: return {"1"};
    case RigAction::GetLockMode: return {"0"};
    case RigAction::GetVfoList: return {"VFOA VFOB MEM"};
    case RigAction::GetModes: return {modesText()};
    case RigAction::DumpState: return {dumpState(reading.radio)};
    case RigAction::DumpCaps: return {dumpCaps(reading.radio)};
    // Sets arrive here and have no values, which leaves the reply with just its result line.
    default: return {};
  }
}

}  // namespace

// True only for table rows marked as sets. Accepted set_split_vfo and set_ptt requests are not
// marked, because the value they accept is already how things stand; they are answered without
// going to the radio.
bool RigRequest::changesRadio() const {
  return action != RigAction::Refused && command != nullptr && command->sets && !sameVfo;
}

std::string_view rigModeName(ModeCode mode) { return modeRow(mode).name; }

int rigPassband(ModeCode mode) { return modeRow(mode).passband; }

std::vector<RigRequest> parseRigLine(std::string_view line, const RigFacts& radio) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> tokens = words(line);
  std::vector<RigRequest> out;
  std::size_t next = 0;
  std::string pending;  // the rest of a token of run-together letters ("fmv")
  // Gives the next piece of input, finishing a run-together token before moving to the next word.
  // Commands and arguments both come through here, so "F14074000" works like "F 14074000". It
  // returns a copy because pending is emptied in the same step.
  auto take = [&]() -> std::optional<std::string> {
    if (!pending.empty()) return std::exchange(pending, {});
    if (next < tokens.size()) return std::string(tokens[next++]);
    return std::nullopt;
  };
  auto rest = [&] { return pending.empty() && next >= tokens.size(); };
  while (std::optional<std::string> word = take()) {
    RigRequest request;
    std::string command = *word;
    constexpr std::string_view kExtendedMarks = "+;|,";
    if (kExtendedMarks.find(command.front()) != std::string_view::npos) {
      request.extended = true;
      request.separator = command.front() == '+' ? '\n' : command.front();
      command.erase(0, 1);
      // A mark standing alone applies to the next word, so "+ f" reads like "+f".
      if (command.empty()) {
        std::optional<std::string> named = take();
        if (!named) {
          request.extended = false;  // no command to name in the reply
          out.push_back(refused(request, rigerr::InvalidArgument));
          break;
        }
        command = *named;
      }
    }
    const RigCommand* found = nullptr;
    // A backslash makes the whole token one long name. Without it just the first character counts,
    // so "get_freq" is looked up as 'g', which is unknown and ends the line.
    if (command.front() == '\\') {
      found = commandNamed(std::string_view(command).substr(1));
    } else {
      found = commandLettered(command.front());
      if (command.size() > 1) {
        // Letters run together are commands one after another, as rigctld reads them.
        pending = command.substr(1);
        command.resize(1);
      }
    }
    if (!found) {
      // An unknown command's arguments cannot be told from the next command: the rest of the
      // line goes with it.
      request.longName = command.substr(0, 64);
      out.push_back(refused(request, rigerr::NotImplemented));
      break;
    }
    request.command = found;
    request.longName = std::string(found->longName);
    request.action = found->action;
    std::vector<std::string_view> args;
    std::vector<std::string> held;
    // The optional side comes before the counted arguments and is not one of them: "F VFOB
    // 7000000" sets the target to B and still has one argument to take. With letters pending, the
    // next word belongs to a later command and is left alone. A word that is not a VFO word is not
    // consumed.
    if (found->takesVfo && pending.empty() && next < tokens.size()) {
      if (std::optional<VfoWord> vfo = vfoWord(tokens[next])) {
        request.target = vfo->side;
        request.arguments = std::string(tokens[next++]);
      }
    }
    for (int i = 0; i < found->argumentsIn; ++i) {
      if (rest()) break;
      held.push_back(*take());
    }
    // args holds views into the strings of held, so they are taken only once held has stopped
    // growing. Pushing to held afterwards could move the strings and leave the views dangling.
    for (const std::string& h : held) {
      if (!request.arguments.empty()) request.arguments += " ";
      request.arguments += h;
      args.push_back(h);
    }
    // Too few arguments means the input has run out, so nothing is left to parse.
    if (static_cast<int>(args.size()) != found->argumentsIn) {
      out.push_back(refused(request, rigerr::InvalidArgument));
      break;
    }
    // A bad value refuses this command alone. Its arguments have been consumed, so parsing goes
    // on: "F 1 f" gives a refused set followed by a normal read.
    out.push_back(withArguments(std::move(request), args, radio));
    if (out.back().action == RigAction::Quit) break;
  }
  return out;
}

// The whole line is parsed, and requests after the first are dropped.
RigRequest parseRigCommand(std::string_view line, const RigFacts& radio) {
  std::vector<RigRequest> requests = parseRigLine(line, radio);
  return requests.empty() ? RigRequest{} : requests.front();
}

std::string rigReply(const RigRequest& request, const RigReading& reading, int error) {
  if (request.action == RigAction::None) return {};
  // Answered before the extended form is considered, so a marked quit gets the same single line.
  if (request.action == RigAction::Quit) return "RPRT 0\n";
  // A refusal found while parsing overrides whatever result the caller passes in.
  if (request.action == RigAction::Refused) error = request.error;
  const RigCommand* row = request.command;
  if (row && row->ending == RigEnding::Bare)
    return request.extended ? std::string(row->labels[0]) + ": 0\n" : "0\n";
  const char sep = request.separator;
  std::string out;
  // The extended form names the command and its arguments first. With ';' as the mark, a frequency
  // read gives "get_freq:;Frequency: 14074000;RPRT 0" and a line end.
  if (request.extended) {
    out += request.longName + ":";
    if (!request.arguments.empty()) out += " " + request.arguments;
    out += sep;
  }
  std::vector<std::string> values;
  // valuesOf may set the error itself, and the result line below then reports it. After an error
  // from the caller or the parse, no values are printed.
  if (error == 0 && row) values = valuesOf(request, reading, error);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Values and labels are paired by position, so valuesOf must not return more values than the
    // row has label slots, which is five.
    std::string_view label = row->labels[i];
    if (label.empty()) {
      out += values[i];  // a text of its own lines
      continue;
    }
    if (request.extended) out += std::string(label) + ": ";
    out += values[i];
    out += request.extended ? sep : '\n';
  }
  // A plain read that worked is its values alone; everything else ends with its result.
  bool valuesAlone = !request.extended && error == 0 && row && row->ending == RigEnding::Values;
  // Codes are positive inside the program and negative on the wire: 11 is sent as "RPRT -11". A
  // plain read that fails while the port is closed is therefore just "RPRT -5".
  if (!valuesAlone) out += "RPRT " + std::to_string(error == 0 ? 0 : -error) + "\n";
  return out;
}

}  // namespace orvex
