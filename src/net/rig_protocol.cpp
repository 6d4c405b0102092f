#include "net/rig_protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace orvex {

namespace {

struct CommandName {
  char letter;  // 0: long name only
  std::string_view longName;
  RigAction action;
  int arguments;
};

// The commands this radio answers, by their one-letter and their long names.
constexpr std::array<CommandName, 17> kCommands{{
    {'f', "get_freq", RigAction::GetFrequency, 0},
    {'F', "set_freq", RigAction::SetFrequency, 1},
    {'m', "get_mode", RigAction::GetMode, 0},
    {'M', "set_mode", RigAction::SetMode, 2},
    {'v', "get_vfo", RigAction::GetVfo, 0},
    {'V', "set_vfo", RigAction::SetVfo, 1},
    {'s', "get_split_vfo", RigAction::GetSplit, 0},
    {'S', "set_split_vfo", RigAction::SetSplit, 2},
    {'t', "get_ptt", RigAction::GetPtt, 0},
    {'T', "set_ptt", RigAction::SetPtt, 1},
    {'e', "get_mem", RigAction::GetMemory, 0},
    {'E', "set_mem", RigAction::SetMemory, 1},
    {'q', "quit", RigAction::Quit, 0},
    {0, "get_powerstat", RigAction::GetPowerStatus, 0},
    {0, "get_lock_mode", RigAction::GetLockMode, 0},
    {0, "chk_vfo", RigAction::CheckVfo, 0},
    {0, "dump_state", RigAction::DumpState, 0},
}};

// Hamlib's mode bits for the six modes, and the lowest and highest frequency the radio tunes.
constexpr std::string_view kModeMask = "0x3f";
constexpr std::string_view kVfoMask = "0x10000003";  // VFO A, VFO B, memory
constexpr std::uint32_t kLowestHz = 100000;
constexpr std::uint32_t kHighestHz = 29999990;

struct ModeAlias {
  std::string_view name;
  ModeCode mode;
};
// What clients ask for, on the radio's six modes. The data modes are the sideband or FM they
// ride on; the reversed sidebands are received on the plain mode.
constexpr std::array<ModeAlias, 12> kModeAliases{{
    {"LSB", ModeCode::Lsb},
    {"USB", ModeCode::Usb},
    {"AM", ModeCode::Am},
    {"CW", ModeCode::Cw},
    {"RTTY", ModeCode::Rtty},
    {"FM", ModeCode::Fm},
    {"PKTLSB", ModeCode::Lsb},
    {"PKTUSB", ModeCode::Usb},
    {"PKTAM", ModeCode::Am},
    {"PKTFM", ModeCode::Fm},
    {"CWR", ModeCode::Cw},
    {"RTTYR", ModeCode::Rtty},
}};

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

std::optional<long> wholeNumber(std::string_view text) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A frequency as Hamlib's clients write it: "14074000" or "14074000.000000".
std::optional<double> realNumber(std::string_view text) {
  if (text.empty() || text.size() > 40) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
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

RigRequest refused(RigRequest request, int error) {
  request.action = RigAction::Refused;
  request.error = error;
  return request;
}

// Fill in the arguments of a set; a bad one refuses the request.
RigRequest withArguments(RigRequest request, const std::vector<std::string_view>& args) {
  switch (request.action) {
    case RigAction::SetFrequency: {
      std::optional<double> hz = realNumber(args[0]);
      if (!hz || *hz < kLowestHz - 0.5 || *hz >= kHighestHz + 0.5)
        return refused(request, rigerr::InvalidArgument);
      request.hz = static_cast<std::uint32_t>(std::llround(*hz));
      return request;
    }
    case RigAction::SetMode: {
      if (!wholeNumber(args[1])) return refused(request, rigerr::InvalidArgument);
      for (const ModeAlias& alias : kModeAliases)
        if (alias.name == args[0]) {
          request.mode = alias.mode;
          return request;
        }
      return refused(request, rigerr::InvalidArgument);
    }
    case RigAction::SetVfo:
      if (args[0] == "VFOA")
        request.vfo = RigVfo::A;
      else if (args[0] == "VFOB")
        request.vfo = RigVfo::B;
      else if (args[0] == "MEM")
        request.vfo = RigVfo::Memory;
      else
        return refused(request, rigerr::InvalidArgument);
      return request;
    case RigAction::SetSplit:
      if (args[0] == "0") return request;
      if (args[0] == "1") return refused(request, rigerr::NotAvailable);
      return refused(request, rigerr::InvalidArgument);
    case RigAction::SetPtt:
      // Nothing transmits through this link: receive is all there is to set.
      if (args[0] == "0") return request;
      if (args[0] == "1" || args[0] == "2" || args[0] == "3")
        return refused(request, rigerr::NotAvailable);
      return refused(request, rigerr::InvalidArgument);
    case RigAction::SetMemory: {
      std::optional<long> channel = wholeNumber(args[0]);
      if (!channel || *channel < 1 || *channel > 26)
        return refused(request, rigerr::InvalidArgument);
      request.channel = static_cast<int>(*channel);
      return request;
    }
    default: return request;
  }
}

const std::string& dumpState() {
  static const std::string text = [] {
    std::string range = std::to_string(kLowestHz) + ".000000 " + std::to_string(kHighestHz + 10) +
                        ".000000 " + std::string(kModeMask);
    std::string vfos = " " + std::string(kVfoMask) + " 0x1\n";
    std::string s;
    s += "1\n";  // protocol version: the key=value lines up to "done" follow the capabilities
    s += "2\n";  // the network rig's model
    s += "0\n";  // ITU region (unused)
    s += range + " -1 -1" + vfos;
    s += "0 0 0 0 0 0 0\n";
    s += range + " 5000 100000" + vfos;
    s += "0 0 0 0 0 0 0\n";
    s += std::string(kModeMask) + " 10\n";
    s += "0 0\n";
    for (ModeCode mode : {ModeCode::Usb, ModeCode::Am, ModeCode::Cw, ModeCode::Rtty, ModeCode::Fm})
      s += std::string(mode == ModeCode::Usb    ? "0xc"
                       : mode == ModeCode::Am   ? "0x1"
                       : mode == ModeCode::Cw   ? "0x2"
                       : mode == ModeCode::Rtty ? "0x10"
                                                : "0x20") +
           " " + std::to_string(rigPassband(mode)) + "\n";
    s += "0 0\n";
    s += "0\n0\n0\n0\n";                    // no RIT, no XIT, no IF shift, no announcements
    s += "\n\n";                            // no preamplifier, no attenuator steps
    s += "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\n";  // no functions, levels or parameters
    s += "vfo_ops=0x0\nptt_type=0x0\nhas_set_vfo=1\nhas_get_vfo=1\nhas_set_freq=1\n"
         "has_get_freq=1\ndone\n";
    return s;
  }();
  return text;
}

}  // namespace

bool RigRequest::changesRadio() const {
  switch (action) {
    case RigAction::SetFrequency:
    case RigAction::SetMode:
    case RigAction::SetVfo:
    case RigAction::SetMemory: return true;
    default: return false;
  }
}

std::string_view rigModeName(ModeCode mode) {
  return modeNameOf(mode);  // the directory's names are Hamlib's for these six
}

int rigPassband(ModeCode mode) {
  switch (mode) {
    case ModeCode::Am: return 6000;
    case ModeCode::Cw:
    case ModeCode::Rtty: return 500;
    case ModeCode::Fm: return 15000;
    default: return 2400;
  }
}

RigRequest parseRigCommand(std::string_view line) {
  RigRequest request;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> tokens = words(line);
  if (tokens.empty()) return request;
  std::string_view command = tokens.front();
  tokens.erase(tokens.begin());
  constexpr std::string_view kExtendedMarks = "+;|,";
  if (kExtendedMarks.find(command.front()) != std::string_view::npos) {
    request.extended = true;
    request.separator = command.front() == '+' ? '\n' : command.front();
    command.remove_prefix(1);
    if (command.empty()) {
      if (tokens.empty()) {
        request.extended = false;  // no command to name in the reply
        return refused(request, rigerr::InvalidArgument);
      }
      command = tokens.front();
      tokens.erase(tokens.begin());
    }
  }
  for (std::size_t i = 0; i < tokens.size(); ++i)
    request.arguments += (i ? " " : "") + std::string(tokens[i]);

  const CommandName* found = nullptr;
  for (const CommandName& c : kCommands) {
    bool byLetter = c.letter != 0 && command.size() == 1 && command[0] == c.letter;
    bool byName = command.size() > 1 && command[0] == '\\' && command.substr(1) == c.longName;
    if (byLetter || byName || (c.letter == 'q' && command == "Q")) found = &c;
  }
  if (!found) {
    request.longName = std::string(command.substr(0, 64));
    return refused(request, rigerr::NotImplemented);
  }
  request.longName = std::string(found->longName);
  request.action = found->action;
  if (static_cast<int>(tokens.size()) != found->arguments)
    return refused(request, rigerr::InvalidArgument);
  return withArguments(request, tokens);
}

std::string rigReply(const RigRequest& request, const RigReading& reading, int error) {
  if (request.action == RigAction::None || request.action == RigAction::Quit) return {};
  if (request.action == RigAction::Refused) error = request.error;
  const char sep = request.separator;
  std::string out;
  if (request.action == RigAction::CheckVfo)
    return request.extended ? "ChkVFO: 0\n" : "0\n";  // clients name no VFO in their commands
  if (request.extended) {
    out += request.longName + ":";
    if (!request.arguments.empty()) out += " " + request.arguments;
    out += sep;
  }
  std::vector<std::pair<std::string_view, std::string>> values;
  const RigSide& side = reading.side(request.target.value_or(reading.vfo));
  if (error == 0) {
    switch (request.action) {
      case RigAction::GetFrequency: values = {{"Frequency", std::to_string(side.hz)}}; break;
      case RigAction::GetMode:
        if (side.mode)
          values = {{"Mode", std::string(rigModeName(*side.mode))},
                    {"Passband", std::to_string(rigPassband(*side.mode))}};
        else
          values = {{"Mode", "None"}, {"Passband", "0"}};
        break;
      case RigAction::GetVfo: values = {{"VFO", std::string(vfoName(reading.vfo))}}; break;
      case RigAction::GetSplit:
        values = {{"Split", "0"}, {"TX VFO", std::string(vfoName(reading.vfo))}};
        break;
      case RigAction::GetPtt: values = {{"PTT", "0"}}; break;
      case RigAction::GetMemory: values = {{"Memory#", std::to_string(reading.memory)}}; break;
      case RigAction::GetPowerStatus: values = {{"Power Status", "1"}}; break;
      case RigAction::GetLockMode: values = {{"Locked", "0"}}; break;
      case RigAction::DumpState: out += dumpState(); break;
      default: break;
    }
  }
  for (const auto& [label, value] : values) {
    if (request.extended) out += std::string(label) + ": ";
    out += value;
    out += request.extended ? sep : '\n';
  }
  // A plain read that worked is its values alone; everything else ends with its result.
  bool plainRead = !request.extended && !request.changesRadio() && error == 0 &&
                   request.action != RigAction::SetSplit && request.action != RigAction::SetPtt;
  if (!plainRead) out += "RPRT " + std::to_string(error == 0 ? 0 : -error) + "\n";
  return out;
}

}  // namespace orvex
