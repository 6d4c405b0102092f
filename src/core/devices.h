#pragma once
// Every file, serial and screen-image operation of the program, each one step under the error
// recovery. Code above this layer reaches the files and the serial channel only through here, so
// no step can bypass the recovery.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error_recovery.h"
#include "platform/platform.h"

namespace orvex {

class Devices {
 public:
  Devices(Platform& platform, ErrorRecovery& recovery) : platform_(platform), recovery_(recovery) {}

  // Read a whole file and make something of its bytes, as one step: a failure of the parse is
  // tried again from a fresh read, and an error that names no file is raised naming this one.
  template <class Parse>
  auto readFileAs(const std::string& name, Parse&& parse) {
    return recovery_.attempt(
        [&] { return naming(name, [&] { return parse(platform_.files.readFile(name)); }); });
  }
  std::string readFile(const std::string& name);
  // The same for a file that may be absent: nullopt when there is no such file.
  std::optional<std::string> readFileIfPresent(const std::string& name);
  // The file replaced whole by `bytes` (atomically, by the platform).
  void replaceFile(const std::string& name, std::string_view bytes);
  // A copy of the file `name` as `copyName` (see FileSystem::keepCopy), as one step.
  bool keepCopy(const std::string& name, const std::string& copyName);
  // For files whose failure must not interrupt what the operator is doing (the memory record, a
  // side note of writes already made): the failure comes back as the error instead of a prompt.
  std::optional<PlatformError> tryReadFile(const std::string& name, std::string& bytes);
  std::optional<PlatformError> tryReplaceFile(const std::string& name, std::string_view bytes);
  std::optional<PlatformError> tryKeepCopy(const std::string& name, const std::string& copyName);

  // A screen image from its file onto a page of the console, or to its own address (no page).
  void loadImage(const std::string& file, std::optional<int> page);

  // Channel 1: the serial port of a device text ("COM1:1200,N,8,1,CS,DS").
  void openPort(std::string_view deviceText, int recordLength = 128);
  void closePort();
  bool portOpen() const { return platform_.serial.isOpen(); }
  void write(std::string_view bytes);
  // The line time of what is written and has not gone out yet, in seconds.
  double queuedSeconds() { return platform_.serial.queuedSeconds(); }
  int bytesWaiting();
  // When the last byte arrived on channel 1 (monotonic seconds).
  double lastArrival() const { return platform_.serial.lastArrival(); }
  // Every byte waiting now, as one block.
  std::string readWaiting();
  // The same for a listener that only overhears the line (what the radio announces by itself):
  // a fault of the line (an overflow, a framing error, the device gone) gives nothing and no
  // prompt, as it did before anyone listened; the next step of a command meets it if it lasts.
  std::string overhear();
  void setReceiveHandler(int port, std::function<void()> handler);
  void receiveOn(int port);
  void receiveOff(int port);
  bool receiveIsOn(int port) const { return platform_.serial.receiveIsOn(port); }
  // How many times channel 1 has been opened: a new count is a new stream of bytes.
  int portOpenings() const { return platform_.serial.openings(); }
  // The port channel 1 is open on (0 when closed).
  int channelPort() const { return platform_.serial.port(); }
  // What to do with bytes that arrive while no receive handler is attached.
  void setUnclaimedReader(std::function<bool()> reader) {
    platform_.serial.setUnclaimedReader(std::move(reader));
  }

 private:
  template <class Step>
  static auto naming(const std::string& name, Step&& step) {
    try {
      return step();
    } catch (const PlatformError& e) {
      if (!e.subject().empty()) throw;
      throw PlatformError(e.number(), name);
    }
  }

  Platform& platform_;
  ErrorRecovery& recovery_;
};

}  // namespace orvex
