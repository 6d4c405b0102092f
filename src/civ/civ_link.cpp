#include "civ/civ_link.h"

#include <array>

#include "platform/number_form.h"

namespace orvex {

CivLink::CivLink(Platform& platform, ErrorRecovery& recovery, RadioStatus& status,
                 const Settings& settings, LoadingFlags& flags)
    : platform_(platform),
      recovery_(recovery),
      status_(status),
      settings_(settings),
      flags_(flags) {}

void CivLink::buildConstants() {
  preamble_ = std::string(2, static_cast<char>(framePreamble));
  radioAddress_ = std::string(1, static_cast<char>(radioAddress));
  controllerAddress_ = std::string(1, static_cast<char>(controllerAddress));
  endByte_ = std::string(1, static_cast<char>(frameEnd));
  frequencyReplyHeader_ = preamble_ + controllerAddress_ + radioAddress_ + "\x03";
  modeReplyHeader_ = preamble_ + controllerAddress_ + radioAddress_ + "\x04";
}

void CivLink::sendFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
  std::string frame = preamble_ + radioAddress_ + controllerAddress_;
  frame.push_back(static_cast<char>(command));
  for (std::uint8_t b : data) frame.push_back(static_cast<char>(b));
  frame += endByte_;
  recovery_.attempt([&] { platform_.serial.write(frame); });
}

int CivLink::controllerEventPort() const {
  return static_cast<int>(roundHalfEven(settings_.controllerPort));
}

void CivLink::openControllerPort() {
  std::string device = portDeviceText(settings_.controllerPort);
  recovery_.attempt([&] { platform_.serial.open(device, 11); });
  recovery_.attempt([&] { platform_.serial.receiveOff(controllerEventPort()); });
}

void CivLink::waitSeconds(double seconds) {
  Clock& clock = platform_.clock;
  double end = clock.now() + seconds;
  while (clock.now() < end) platform_.pollPoint.wait(end, WaitFor::Time);
}

void CivLink::requestStatus() {
  if (status_.statusCheckingDisabled) return;
  ++statusRequestDepth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{statusRequestDepth_};
  // A device I/O error inside the request starts it again from its first step. When it keeps
  // coming back the operator is asked, and can leave the program, before each further try.
  for (int failures = 0;; ++failures) {
    try {
      requestStatusOnce();
      return;
    } catch (const StatusRequestInstead&) {
      if (failures > 0)
        recovery_.handleRepeatedDeviceError(
            PlatformError(errnum::DeviceIoError,
                          portDeviceText(settings_.controllerPort).substr(0, 4)),
            failures);
    }
  }
}

void CivLink::requestStatusOnce() {
  Console& console = platform_.console;
  SerialChannel& serial = platform_.serial;
  console.clearWindow();
  console.locate(25, 28);
  console.print("** REQUESTING STATUS **");

  serial.close();
  std::string device = portDeviceText(settings_.controllerPort);
  recovery_.attempt([&] { serial.open(device, 11); });

  int port = controllerEventPort();
  recovery_.attempt([&] {
    serial.setReceiveHandler(port, [this] { serveHandler(&CivLink::frequencyReplyHandler); });
    serial.receiveOn(port);
  });
  sendFrame(0x03);
  waitSeconds(0.1);

  recovery_.attempt([&] {
    serial.setReceiveHandler(port, [this] { serveHandler(&CivLink::modeReplyHandler); });
    serial.receiveOn(port);
  });
  sendFrame(0x04);
  waitSeconds(0.1);
}

void CivLink::serveHandler(void (CivLink::*handler)()) {
  try {
    (this->*handler)();
  } catch (const StatusRequestInstead&) {
    // Inside a status request the request itself starts again; anywhere else the request runs
    // once this handler is over, and the interrupted step goes on afterwards.
    if (statusRequestDepth_ > 0) throw;
    platform_.pollPoint.defer([this] { requestStatus(); });
  }
}

std::string CivLink::readWaitingBlock() {
  SerialChannel& serial = platform_.serial;
  int n = recovery_.attempt([&] { return serial.bytesWaiting(); });
  return recovery_.attempt([&] { return serial.read(n); });
}

void CivLink::frequencyReplyHandler() {
  SerialChannel& serial = platform_.serial;
  status_.frequencyText = "";
  if (recovery_.attempt([&] { return serial.bytesWaiting(); }) == 0) return;
  waitSeconds(0.2);
  std::string block = readWaitingBlock();
  std::size_t p = findHeader(block, frequencyReplyHeader_);
  if (p == 0) {
    // Only our own echoed request (or noise): no reply at all.
    status_.frequencyText = std::string(noneText);
  } else {
    std::size_t from = p - 1 + frequencyReplyHeader_.size();
    std::string data = block.substr(std::min(from, block.size()), 4);
    status_.frequencyText =
        decodeFrequency(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  }
  recovery_.attempt([&] { serial.receiveOff(controllerEventPort()); });
}

void CivLink::modeReplyHandler() {
  SerialChannel& serial = platform_.serial;
  status_.modeText = "";
  if (recovery_.attempt([&] { return serial.bytesWaiting(); }) == 0) return;
  waitSeconds(0.2);
  std::string block = readWaitingBlock();
  std::size_t p = findHeader(block, modeReplyHeader_);
  std::size_t at = p == 0 ? block.size() : p - 1 + modeReplyHeader_.size();
  status_.modeText = at < block.size()
                         ? std::string(modeTextOf(static_cast<std::uint8_t>(block[at])))
                         : std::string(noneText);
  recovery_.attempt([&] { serial.receiveOff(controllerEventPort()); });
  platform_.console.clearWindow();
}

void CivLink::setFrequency(std::string_view kHzText) {
  std::optional<std::array<std::uint8_t, 4>> data = encodeFrequency(kHzText);
  if (!data) {
    if (errorTone_) errorTone_();
    return;
  }
  sendFrame(0x05, *data);
  if (flags_.manualLoadActive || flags_.directoryOpen) return;
  requestStatus();
}

ModeCode CivLink::modeFromLetter(char letter) {
  ModeCode code = modeCodeOfLetter(letter).value_or(ModeCode::Lsb);
  status_.modeText = std::string(modeTextOf(static_cast<std::uint8_t>(code)));
  return code;
}

void CivLink::setMode(ModeCode code) {
  std::array<std::uint8_t, 1> data{static_cast<std::uint8_t>(code)};
  sendFrame(0x06, data);
  if (flags_.manualLoadActive || flags_.directoryOpen) return;
  requestStatus();
}

}  // namespace orvex
