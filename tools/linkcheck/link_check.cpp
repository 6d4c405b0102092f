#include "linkcheck/link_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "civ/codes.h"
#include "civ/radio_profile.h"
#include "core/settings.h"
#include "platform/error.h"
#include "platform/text_helpers.h"

namespace orvex::linkcheck {

namespace {

constexpr int kBitsPerByte = 10;  // start, 8 data, stop
// Listening before the first request, for what other stations put on the bus by themselves.
constexpr double kListenSeconds = 0.6;
// How long a radio may take to start its answer; a few milliseconds in practice.
constexpr double kAnswerSeconds = 0.08;
// The longest answer: a five-byte frequency reply.
constexpr int kLongestReply = 12;
// A request goes out only after the bus has been quiet this many byte times, waiting half a
// second at most.
constexpr double kQuietBytes = 3;
constexpr double kLongestQuietWait = 0.5;
// The echo of our request is heard as its last byte leaves, give or take the driver's delays.
constexpr double kEchoSlack = 0.03;

std::string addressList(const std::vector<std::uint8_t>& addresses) {
  std::string text;
  for (std::uint8_t a : addresses) text += (text.empty() ? "" : ", ") + addressText(a);
  return text;
}

bool contains(const std::vector<std::uint8_t>& list, std::uint8_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool isFrame(const BusPiece& piece) { return piece.kind == PieceKind::Frame; }

// A radio's announcement of its dial, which the program's panel follows.
bool isTransceive(const CivFrame& f) {
  return f.to == busEveryone &&
         (f.command() == civ::TransceiveFrequency || f.command() == civ::TransceiveMode);
}

}  // namespace

Echo echoOf(const std::vector<BusPiece>& heard, std::uint8_t to, std::uint8_t command,
            double echoUntil) {
  for (const BusPiece& p : heard)
    if (isFrame(p) && p.frame.to == to && p.frame.from == controllerAddress &&
        p.frame.command() == command && p.frame.data().empty())
      return Echo::Present;
  // Replies to us and broadcasts are other stations' own frames; anything else that came while
  // our request was on the line is what became of it.
  for (const BusPiece& p : heard) {
    if (p.time > echoUntil) continue;
    if (!isFrame(p) || (p.frame.to != controllerAddress && p.frame.to != busEveryone))
      return Echo::Garbled;
  }
  return Echo::Absent;
}

const std::vector<std::uint8_t> likelyAddresses = {
    0x04, 0x0E, 0x1C, 0x1E, 0x26, 0x2C, 0x30, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x44, 0x46,
    0x48, 0x4E, 0x50, 0x56, 0x58, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x6A, 0x6C,
    0x6E, 0x70, 0x74, 0x76, 0x7A, 0x7C, 0x80, 0x88, 0x8C, 0x94, 0x98, 0xA2, 0xA4};

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments arguments;
  bool backGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--monitor") {
      arguments.monitor = true;
    } else if (arg == "--read-memories") {
      arguments.readMemories = true;
    } else if (arg == "--back" || arg.rfind("--back=", 0) == 0) {
      std::string side = arg == "--back" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(7);
      if (side.empty()) throw ArgumentError("--back needs vfo-a, vfo-b or a channel");
      arguments.back = side;
      backGiven = true;
    } else if (arg == "--decode" || arg.rfind("--decode=", 0) == 0) {
      std::string file = arg == "--decode" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(9);
      if (file.empty()) throw ArgumentError("--decode needs a file");
      arguments.decodeFile = file;
    } else if (arg == "--save-profile") {
      arguments.saveProfile = true;
    } else if (arg == "-C") {
      if (i + 1 >= args.size() || args[i + 1].empty()) throw ArgumentError("-C needs a folder");
      arguments.folder = args[++i];
    } else if (arg == "--help" || arg == "-h") {
      arguments.help = true;
    } else if (arg == "--version") {
      arguments.version = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw ArgumentError("unknown option " + arg);
    } else if (!arguments.port.empty()) {
      throw ArgumentError("one PORT only, not '" + arguments.port + "' and '" + arg + "'");
    } else {
      std::string port = upperCased(arg);
      bool comPort = port == "COM1" || port == "COM2";
      if (!comPort && arg.find('/') == std::string::npos)
        throw ArgumentError("PORT is COM1, COM2 or a device path, not '" + arg + "'");
      arguments.port = comPort ? port : arg;
    }
  }
  if (!arguments.decodeFile.empty() && (arguments.monitor || !arguments.port.empty()))
    throw ArgumentError("--decode reads a file: no PORT and no --monitor with it");
  if (arguments.saveProfile &&
      (arguments.monitor || arguments.readMemories || !arguments.decodeFile.empty()))
    throw ArgumentError(
        "--save-profile goes with the check, not with --monitor, --decode or --read-memories");
  if (arguments.readMemories && (arguments.monitor || !arguments.decodeFile.empty()))
    throw ArgumentError("--read-memories goes with no --monitor and no --decode");
  if (backGiven && !arguments.readMemories) throw ArgumentError("--back goes with --read-memories");
  // Any channel a profile can offer; the folder's radio narrows it once its file is read.
  if (arguments.readMemories)
    walkBackOf(arguments.back, {1, kHighestOfferedChannel, [](std::uint32_t) { return true; }});
  return arguments;
}

std::vector<std::string> portErrorLines(const PortChoice& port, const PlatformError& error) {
  std::string what = error.what();
  // A device named outright is named so in the cause too, not as the port it stands in for.
  const std::string& subject = error.subject();
  const std::string prefix = "COM" + std::to_string(port.number) + " (";
  if (!port.path.empty() && subject.rfind(prefix, 0) == 0 && subject.back() == ')')
    what = subject.substr(prefix.size(), subject.size() - prefix.size() - 1) + ": " +
           std::string(error.text());
  std::vector<std::string> lines{"port " + port.name() + ": error " +
                                 std::to_string(error.number()) + ", " + what};
  if (!error.advice().empty()) lines.push_back(error.advice());
  return lines;
}

PortChoice choosePort(const Arguments& arguments, const std::optional<std::string>& settingsBytes) {
  PortChoice choice;
  if (arguments.port == "COM1" || arguments.port == "COM2") {
    choice.number = arguments.port[3] - '0';
  } else if (!arguments.port.empty()) {
    choice.path = arguments.port;
  } else if (settingsBytes) {
    try {
      // The digit the program opens: the last one of the port number's text.
      choice.number = portDeviceText(parseSettings(*settingsBytes).controllerPort)[3] - '0';
    } catch (const PlatformError&) {
      // A short file: the program would stop on it; the check takes COM1.
    }
  }
  return choice;
}

LinkCheck::LinkCheck(PollPoint& pollPoint, PortTables tables, PortChoice port, Output out,
                     PortHolder holder)
    : pollPoint_(pollPoint),
      tables_(std::move(tables)),
      port_(std::move(port)),
      out_(std::move(out)),
      holder_(std::move(holder)) {}

LinkCheck::~LinkCheck() { close(); }

bool LinkCheck::open(int baud) {
  close();
  table_ = tables_(baud);
  channel_ = std::make_unique<SerialChannel>(*table_, pollPoint_);
  baud_ = baud;
  try {
    channel_->open(
        "COM" + std::to_string(port_.number) + ":" + std::to_string(baud) + ",N,8,1,CS,DS", 11);
    return true;
  } catch (const PlatformError& e) {
    for (const std::string& line : portErrorLines(port_, e)) out_(line);
    // The program to close before the check or orvex can have the port.
    if (e.subject().find("in use by another program") != std::string::npos && holder_) {
      std::string holder = holder_();
      if (!holder.empty()) out_("port " + port_.name() + ": in use by " + holder);
    }
    close();
    return false;
  }
}

void LinkCheck::close() {
  if (channel_) channel_->close();  // waits for what was written, then puts the port back
  channel_.reset();
  table_.reset();
}

void LinkCheck::gather(std::vector<Arrival>& arrivals) {
  Arrival arrival{pollPoint_.clock().now(), {}};
  while (channel_->bytesWaiting() > 0) {
    try {
      arrival.bytes += channel_->read(1);
    } catch (const PlatformError& e) {
      // A byte with a framing error or a break, or an overflow: bytes at another rate do this.
      if (e.number() != errnum::DeviceIoError && e.number() != errnum::BufferOverflow) throw;
      ++lineFaults_;
    }
  }
  if (!arrival.bytes.empty()) {
    lastArrival_ = arrival.time;
    arrivals.push_back(std::move(arrival));
  }
}

void LinkCheck::listen(double seconds) {
  const double until = pollPoint_.clock().now() + seconds;
  while (pollPoint_.clock().now() < until) {
    pollPoint_.wait(until, WaitFor::Time, Events::Hold);
    gather(heard_);
  }
}

void LinkCheck::waitForQuiet(std::vector<Arrival>& arrivals) {
  Clock& clock = pollPoint_.clock();
  const double byteTime = static_cast<double>(kBitsPerByte) / baud_;
  const double limit = clock.now() + kLongestQuietWait;
  for (;;) {
    gather(arrivals);
    const double quietAt = lastArrival_ + kQuietBytes * byteTime;
    if (clock.now() >= quietAt || clock.now() >= limit) return;
    pollPoint_.wait(std::min(quietAt, limit), WaitFor::Time, Events::Hold);
  }
}

LinkCheck::Exchange LinkCheck::ask(std::uint8_t to, std::uint8_t command) {
  Clock& clock = pollPoint_.clock();
  const double byteTime = static_cast<double>(kBitsPerByte) / baud_;
  Exchange x;
  waitForQuiet(heard_);  // what came before the request is not its answer
  const std::string request = commandBytes(command, {}, to);
  x.sentAt = clock.now();
  channel_->write(request);
  x.goneAt = x.sentAt + static_cast<double>(request.size()) * byteTime;
  double deadline = x.goneAt + kAnswerSeconds;
  bool extended = false;
  for (;;) {
    gather(x.arrivals);
    x.heard = splitBus(x.arrivals);
    for (const BusPiece& p : x.heard)
      if (isFrame(p) && p.frame.from == to && p.frame.to == controllerAddress &&
          p.frame.command() == command && !p.frame.data().empty()) {
        x.reply = p;
        break;
      }
    if (x.reply) break;
    if (clock.now() >= deadline) {
      // An answer under way gets the time to finish.
      if (extended || std::all_of(x.heard.begin(), x.heard.end(), isFrame)) break;
      extended = true;
      deadline += kLongestReply * byteTime;
    }
    pollPoint_.wait(deadline, WaitFor::Time, Events::Hold);
  }
  if (baud_ == expectedRate_) heard_.insert(heard_.end(), x.arrivals.begin(), x.arrivals.end());
  return x;
}

int LinkCheck::run() {
  if (!open(expectedRate_)) return 1;
  // Which device the port stood for, unless it was named outright.
  std::string device = table_->deviceName(port_.number);
  if (device == port_.path) device.clear();
  out_("port " + port_.name() + ": opened " + (device.empty() ? "" : device + " ") + "at " +
       std::to_string(expectedRate_) + " baud, 8N1");
  // A frame already under way at the open arrives cut; the record starts after it.
  std::vector<Arrival> cut;
  lastArrival_ = pollPoint_.clock().now();
  waitForQuiet(cut);
  listen(kListenSeconds);

  Exchange frequency = ask(expected_, civ::ReadFrequency);
  Echo echo = echoOf(frequency.heard, expected_, civ::ReadFrequency, frequency.goneAt + kEchoSlack);
  switch (echo) {
    case Echo::Present:
      out_("echo: present (a CI-V bus converter is connected and powered)");
      break;
    case Echo::Absent:
      // A radio that answers without an echo is on an interface with echo-back off, as USB
      // CI-V ports often are: orvex works so.
      out_(frequency.reply
               ? "echo: absent (echo-back off, as on many USB CI-V ports: orvex works without it)"
               : "echo: absent (no converter, not powered, or not a one-wire CI-V interface)");
      break;
    case Echo::Garbled:
      out_("echo: garbled (a collision, a bad line or a converter short of power)");
      break;
  }

  std::vector<std::uint8_t> radios = {expected_};
  bool answered = frequency.reply.has_value();
  if (answered) {
    found(expected_, frequency.reply->frame.data().size());
    // The reply's data, as many bytes as a frequency has at most, as the codec's bytes.
    std::string_view data = frequency.reply->frame.data();
    std::array<std::uint8_t, maxFrameData> digits{};
    const std::size_t count = std::min(data.size(), digits.size());
    for (std::size_t k = 0; k < count; ++k) digits[k] = static_cast<std::uint8_t>(data[k]);
    std::string frequencyText(
        trimmed(decodeFrequency(std::span<const std::uint8_t>(digits.data(), count))));
    long roundTrip = std::lround((frequency.reply->endTime - frequency.sentAt) * 1000);
    Exchange mode = ask(expected_, civ::ReadMode);
    std::string modeText(
        trimmed(mode.reply ? modeTextOf(static_cast<std::uint8_t>(mode.reply->frame.data()[0]))
                           : noneText));
    const std::string radio = addressText(expected_);
    out_("radio at " + radio + ": " + frequencyText + " " + modeText + ", round trip " +
         std::to_string(roundTrip) + " ms");
    // Announcements of the dial that came while the check listened: orvex's panel follows them.
    for (const BusPiece& p : splitBus(heard_))
      if (isFrame(p) && p.frame.from == expected_ && isTransceive(p.frame)) {
        out_("transceive: heard from " + radio + " (the panel follows the radio's dial)");
        break;
      }
  } else {
    out_("radio at " + addressText(expected_) + ": no answer");
    // Transceive broadcasts carry the radio's own address as their sender.
    std::optional<std::uint8_t> transceive;
    std::vector<std::uint8_t> others;
    for (const BusPiece& p : splitBus(heard_)) {
      const CivFrame& f = p.frame;
      if (!isFrame(p) || f.from == controllerAddress) continue;
      if (isTransceive(f) && !transceive) transceive = f.from;
      if (!contains(others, f.from)) others.push_back(f.from);
    }
    if (transceive) {
      radios.push_back(*transceive);
      out_("heard: transceive frames from " + addressText(*transceive) +
           ": the radio's CI-V address is " + addressText(*transceive));
    } else if (!others.empty()) {
      out_("heard: frames from " + addressList(others) + ", no transceive frames");
    } else {
      out_("heard: no frames from other addresses");
    }
    std::optional<std::uint8_t> found = findAddress(transceive);
    if (found) {
      if (!contains(radios, *found)) radios.push_back(*found);
      out_("address: a radio answers at " + addressText(*found) + ": set its CI-V address to " +
           addressText(expected_));
    } else {
      out_("address: no radio answers at the " + std::to_string(likelyAddresses.size()) +
           " usual addresses");
    }
    std::vector<BusPiece> heard = splitBus(heard_);
    if (!std::all_of(heard.begin(), heard.end(), isFrame) || lineFaults_ > 0)
      out_("noise: bytes that form no CI-V frame (a wrong rate or a bad line)");
    if (!found) tryOtherRates(transceive);
  }
  reportBus(radios);
  close();
  return answered && echo != Echo::Garbled ? 0 : 1;
}

std::optional<std::uint8_t> LinkCheck::findAddress(std::optional<std::uint8_t> heardAddress) {
  std::vector<std::uint8_t> order;
  if (heardAddress && *heardAddress != expected_) order.push_back(*heardAddress);
  for (std::uint8_t a : likelyAddresses)
    if (!contains(order, a)) order.push_back(a);
  for (std::uint8_t a : order) {
    Exchange x = ask(a, civ::ReadFrequency);
    if (!x.reply) continue;
    found(a, x.reply->frame.data().size());
    return a;
  }
  return std::nullopt;
}

void LinkCheck::found(std::uint8_t address, std::size_t frequencyLength) {
  finding_ = Finding{address, baud_, frequencyLength >= 5 ? 5 : 4};
}

void LinkCheck::tryOtherRates(std::optional<std::uint8_t> address) {
  std::vector<std::uint8_t> addresses = {expected_};
  if (address && *address != expected_) addresses.push_back(*address);
  if (searchProfiles_)
    for (const ProfileRow& row : profileTable())
      if (!contains(addresses, row.profile.address)) addresses.push_back(row.profile.address);
  std::string tried;
  for (int rate : kProfileRates) {
    if (rate == expectedRate_) continue;
    tried += (tried.empty() ? "" : ", ") + std::to_string(rate);
    if (!open(rate)) return;  // the port line says why
    for (std::uint8_t a : addresses) {
      Exchange x = ask(a, civ::ReadFrequency);
      if (!x.reply) continue;
      found(a, x.reply->frame.data().size());
      std::string line = "rate: the radio speaks at " + std::to_string(rate) + " baud";
      if (a != expected_) line += " at " + addressText(a);
      out_(line + ": set it to " + std::to_string(expectedRate_));
      close();
      return;
    }
  }
  close();
  tried.replace(tried.rfind(", "), 2, " or ");
  out_("rate: no radio answers at " + tried + " baud");
}

void LinkCheck::reportBus(const std::vector<std::uint8_t>& radios) {
  std::vector<BusPiece> heard = splitBus(heard_);
  bool clean = true;
  if (std::any_of(heard.begin(), heard.end(),
                  [](const BusPiece& p) { return p.kind == PieceKind::Collision; })) {
    out_("bus: jam codes (FC) heard: a station saw a collision");
    clean = false;
  }
  // A frame between two stations other than this program and not for everyone: another
  // controller at work. Its partner is the radio.
  std::vector<std::string> pairs;
  for (const BusPiece& p : heard) {
    const CivFrame& f = p.frame;
    if (!isFrame(p) || f.from == controllerAddress || f.to == controllerAddress ||
        f.to == busEveryone)
      continue;
    std::uint8_t controller = contains(radios, f.from) ? f.to : f.from;
    std::uint8_t radio = controller == f.from ? f.to : f.from;
    std::string pair = "bus: a second controller at " + addressText(controller) + " talks to " +
                       addressText(radio);
    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
  }
  for (const std::string& pair : pairs) out_(pair);
  if (clean && pairs.empty()) out_("bus: no collisions, no other controller");
}

SavedProfile savedProfileOf(const Finding& finding) {
  if (const RadioProfile* row =
          profileMatching(finding.address, finding.frequencyBytes, finding.rate)) {
    RadioProfile p = *row;
    p.rate = finding.rate;
    return {profileFileText(p), true};
  }
  RadioProfile p = defaultProfile();
  p.name.clear();
  p.address = finding.address;
  p.rate = finding.rate;
  p.rates = {finding.rate};
  p.frequencyBytes = finding.frequencyBytes;
  return {profileFileText(p), false};
}

int saveProfile(const std::optional<Finding>& finding, FileSystem& files, const Output& out,
                const Output& err) {
  if (!finding) {
    out("profile: no radio answered, " + std::string(kProfileFile) + " not written");
    return 1;
  }
  SavedProfile saved = savedProfileOf(*finding);
  if (!saved.fromTable)
    out("profile: no known radio answers at " + addressText(finding->address) + " with " +
        std::to_string(finding->frequencyBytes) + "-byte frequencies at " +
        std::to_string(finding->rate) +
        " baud: the channels, range, RTTY and model are the default's");
  try {
    files.replaceFile(kProfileFile, saved.line);
  } catch (const PlatformError& e) {
    err(std::string(kProfileFile) + ": " + std::string(e.text()) + ", not written");
    return 2;
  }
  out("profile: " + saved.line.substr(0, saved.line.size() - 1) + " written to " + kProfileFile);
  return 0;
}

}  // namespace orvex::linkcheck
