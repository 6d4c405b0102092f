#include "link/civ_link.h"

#include <algorithm>
#include <array>
#include <vector>

#include "civ/frame_reading.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

// How long a reply that has begun is read on after the handler's wait: the line quiet this long
// (plus the line time of what is missing), and this long in all.
constexpr double kReplyQuiet = 0.040;
constexpr double kReplyReadOn = 0.100;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

CivLink::CivLink(Services& services) : services_(services) {
  services_.setStatusRequest([this] { requestStatus(); });
}

void CivLink::sendFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
  // To the radio the profile names.
  std::string frame =
      commandBytes(command, {reinterpret_cast<const char*>(data.data()), data.size()},
                   services_.profile.address);
  services_.routine([&] { services_.devices.write(frame); });
}

int CivLink::controllerEventPort() const { return nearestWhole(services_.settings.controllerPort); }

void CivLink::openControllerPort() {
  services_.devices.openPort(
      portDeviceText(services_.settings.controllerPort, services_.profile.rate), 11);
  services_.devices.receiveOff(controllerEventPort());
}

void CivLink::waitSeconds(double seconds) {
  services_.routine([&] {
    Clock& clock = services_.clock;
    double end = clock.now() + seconds;
    while (clock.now() < end) services_.pollPoint.wait(end, WaitFor::Time);
  });
}

void CivLink::requestStatus() {
  if (services_.status.statusCheckingDisabled) return;
  Services::InStatusRequest inRequest(services_);
  Trace::Span traced(services_.pollPoint.trace(), "status", "request");
  // A device I/O error inside the request starts it again from its first step. When it keeps
  // coming back the operator is asked, and can leave the program, before each further try.
  for (int failures = 0;; ++failures) {
    try {
      requestStatusOnce();
      return;
    } catch (const StatusRequestInstead&) {
      if (failures > 0)
        services_.recovery.handleRepeatedDeviceError(
            PlatformError(errnum::DeviceIoError,
                          portDeviceText(services_.settings.controllerPort).substr(0, 4)),
            failures);
    }
  }
}

void CivLink::requestStatusOnce() {
  Console& console = services_.console;
  Devices& devices = services_.devices;
  console.clearWindow();
  console.locate(25, 28);
  console.print("** REQUESTING STATUS **");

  devices.closePort();
  devices.openPort(portDeviceText(services_.settings.controllerPort, services_.profile.rate), 11);

  int port = controllerEventPort();
  devices.setReceiveHandler(port, [this] { serveHandler(&CivLink::frequencyReplyHandler); });
  devices.receiveOn(port);
  sendFrame(civ::ReadFrequency);
  waitSeconds(0.1);

  devices.setReceiveHandler(port, [this] { serveHandler(&CivLink::modeReplyHandler); });
  devices.receiveOn(port);
  sendFrame(civ::ReadMode);
  waitSeconds(0.1);
}

void CivLink::serveHandler(void (CivLink::*handler)()) {
  try {
    (this->*handler)();
  } catch (const StatusRequestInstead&) {
    // Inside a status request the request itself starts again; anywhere else the request runs
    // once this handler is over, and the interrupted step goes on afterwards.
    if (services_.inStatusRequest()) throw;
    services_.pollPoint.defer([this] { requestStatus(); });
  }
}

ReplyScan CivLink::readReply(std::string& block, std::string_view header, std::size_t length) {
  // What has arrived when the handler's wait ends is not all it reads: USB serial adapters hand
  // received bytes over in chunks (every 16 ms and more), so a reply that has begun is read on
  // until its end byte, a preamble inside it, a line quiet for kReplyQuiet plus the line time of
  // the bytes it still lacks, or kReplyReadOn after the wait, whichever comes first.
  Clock& clock = services_.clock;
  Devices& devices = services_.devices;
  const double latest = clock.now() + kReplyReadOn;
  ReplyScan scan = scanReply(block, header, length);
  while (scan.state == ReplyScan::State::Incomplete) {
    // A hair over the allowance, so that a byte due at its very end on the clock is still taken.
    double quietEnd = devices.lastArrival() + kReplyQuiet +
                      static_cast<double>(scan.missing) * kLineByteSeconds + 1e-6;
    double until = std::min(latest, quietEnd);
    if (clock.now() >= until) break;
    services_.routine([&] { services_.pollPoint.wait(until, WaitFor::Time); });
    std::string more = devices.readWaiting();
    if (more.empty()) continue;
    block += more;
    scan = scanReply(block, header, length);
  }
  noteRefusals(block);
  return scan;
}

void CivLink::noteRefusals(std::string_view block) {
  for (const BusPiece& piece : splitBus(block))
    if (piece.kind == PieceKind::Frame && piece.frame.from == radioAddress &&
        piece.frame.to == controllerAddress && piece.frame.command() == busRefused)
      ++refusalsRead_;
}

void CivLink::leave(std::string_view bytes, bool cut) {
  if (leftover_ && (!bytes.empty() || cut)) leftover_(bytes, cut);
}

CivLink::Served CivLink::serveReply(std::string_view header, std::size_t length,
                                    const std::function<void(const ReplyScan&)>& take) {
  Devices& devices = services_.devices;
  if (devices.bytesWaiting() == 0) return Served::NothingWaiting;
  waitSeconds(0.2);
  std::string block = devices.readWaiting();
  ReplyScan reply = readReply(block, header, length);
  const std::string_view bytes = block;
  if (reply.state == ReplyScan::State::Absent) {
    // A handler does not take whatever bytes come next: one that finds, in place of its reply, a
    // whole frame of another kind from the radio or another station (an announcement, an ok)
    // leaves it to the announcements and stays attached for its own reply.
    for (const BusPiece& piece : splitBus(bytes)) {
      if (piece.kind == PieceKind::Frame && piece.frame.from != controllerAddress) {
        leave(bytes, false);
        // Armed afresh: the bytes it passed on raise no second run, bytes still waiting do.
        if (devices.bytesWaiting() == 0) {
          devices.receiveOff(controllerEventPort());
          devices.receiveOn(controllerEventPort());
        }
        return Served::OtherFrames;
      }
    }
  }
  if (reply.state == ReplyScan::State::Complete) {
    // What came before the reply is older than it, what came after newer.
    leave(bytes.substr(0, reply.begin), true);
    take(reply);
    leave(bytes.substr(reply.end), false);
  } else {
    take(reply);
    leave(bytes, false);
  }
  devices.receiveOff(controllerEventPort());
  return Served::Reply;
}

void CivLink::frequencyReplyHandler() {
  RadioStatus& status = services_.status;
  std::string previous = status.frequencyText;
  status.frequencyText = "";
  Served served = serveReply(frequencyReplyHeader(services_.profile.address),
                             static_cast<std::size_t>(services_.profile.frequencyBytes),
                             [&](const ReplyScan& reply) {
                               switch (reply.state) {
                                 case ReplyScan::State::Complete:
                                   status.frequencyReported(frequencyHzOf(bytesOf(reply.data)));
                                   ++repliesRead_;
                                   break;
                                 // A reply cut short is no reply: the panel keeps what it showed.
                                 case ReplyScan::State::Incomplete:
                                 case ReplyScan::State::Cut: status.frequencyText = previous; break;
                                 case ReplyScan::State::Absent: status.showNoFrequency(); break;
                               }
                             });
  if (served == Served::OtherFrames && status.frequencyText.empty())
    status.frequencyText = previous;
}

void CivLink::modeReplyHandler() {
  RadioStatus& status = services_.status;
  std::string previous = status.modeText;
  status.modeText = "";
  Served served =
      serveReply(modeReplyHeader(services_.profile.address), 1, [&](const ReplyScan& reply) {
        switch (reply.state) {
          case ReplyScan::State::Complete:
            status.modeReported(static_cast<std::uint8_t>(reply.data[0]));
            ++repliesRead_;
            break;
          case ReplyScan::State::Incomplete:
          case ReplyScan::State::Cut: status.modeText = previous; break;
          case ReplyScan::State::Absent: status.showNoMode(); break;
        }
      });
  if (served == Served::OtherFrames && status.modeText.empty()) status.modeText = previous;
  if (served == Served::Reply) services_.console.clearWindow();
}

// U and D step the channel with their own rule for the refresh; the setters look at these two.
bool CivLink::loading() const {
  return services_.flags.manualLoadActive || services_.flags.directoryOpen;
}

void CivLink::setFrequency(std::string_view kHzText) {
  services_.routine([&] {
    std::optional<std::array<std::uint8_t, 4>> data = encodeFrequency(kHzText);
    if (!data) {
      services_.errorTone();
      return;
    }
    sendFrequency(*data);
  });
}

void CivLink::setFrequencyHz(std::uint32_t hz) {
  services_.routine([&] { sendFrequency(frequencyDataOf(hz)); });
}

void CivLink::sendFrequency(const std::array<std::uint8_t, 4>& data) {
  // A radio of five frequency bytes gets the hundreds of megahertz too: 00 below 100 MHz, which
  // is all that eight digits can carry.
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  if (services_.profile.frequencyBytes == 5) bytes.push_back(0x00);
  sendFrame(civ::SetFrequency, bytes);
  // Nothing will be read back: the record keeps what the frame carried.
  if (services_.status.statusCheckingDisabled) services_.status.keepFrequency(frequencyHzOf(data));
  if (!loading()) requestStatus();
}

void CivLink::selectMemory(int n) {
  services_.routine([&] {
    RadioStatus& status = services_.status;
    const LoadingFlags& flags = services_.flags;
    status.selectedMemory = static_cast<float>(n);
    std::array<std::uint8_t, 1> channel{bcdByte(n)};
    sendFrame(civ::SelectMemory, channel);
    if (flags.manualLoadActive || flags.memoryStepActive || flags.directoryOpen) return;
    waitSeconds(0.2);
    sendFrame(civ::SelectMemory);
    status.radioOn(RadioSide::Memory);
    requestStatus();
    // No status was read: the panel hides both items rather than show the old channel's.
    if (status.statusCheckingDisabled) status.hideFrequencyAndMode();
  });
}

ModeCode CivLink::modeFromLetter(char letter) {
  ModeCode code = modeCodeOfLetter(letter).value_or(ModeCode::Lsb);
  services_.status.showMode(static_cast<std::uint8_t>(code));
  return code;
}

void CivLink::setMode(ModeCode code) {
  services_.routine([&] {
    std::array<std::uint8_t, 1> data{static_cast<std::uint8_t>(code)};
    sendFrame(civ::SetMode, data);
    if (services_.status.statusCheckingDisabled)
      services_.status.keepMode(static_cast<std::uint8_t>(code));
    if (!loading()) requestStatus();
  });
}

}  // namespace orvex
