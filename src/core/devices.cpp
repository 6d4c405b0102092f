/*
 * Runs file, serial and screen-image steps on the platform, with failures taken in one of two
 * ways. Most steps run inside recovery_.attempt, which calls the same lambda again after the
 * operator has answered, so a lambda must be able to start over. For files, naming sits inside the
 * attempt, so the error already has its subject when the prompt shows it. The try functions and
 * overhear bypass the recovery: they hand the failure back, or swallow it, and never prompt.
 */
#include "core/devices.h"

namespace orvex {

std::string Devices::readFile(const std::string& name) {
  return readFileAs(name, [](std::string bytes) { return bytes; });
}

std::optional<std::string> Devices::readFileIfPresent(const std::string& name) {
  return recovery_.attempt([&]() -> std::optional<std::string> {
    try {
      return naming(name, [&] { return platform_.files.readFile(name); });
    } catch (const PlatformError& e) {
      // Caught inside the step, before attempt can see it: a missing file gives nullopt without a
      // prompt, and any other error still goes to the recovery.
      if (e.number() == errnum::FileNotFound) return std::nullopt;
      throw;
    }
  });
}

void Devices::replaceFile(const std::string& name, std::string_view bytes) {
  recovery_.attempt([&] { naming(name, [&] { platform_.files.replaceFile(name, bytes); }); });
}

// An error without a subject is named after the copy, not the source.
bool Devices::keepCopy(const std::string& name, const std::string& copyName) {
  return recovery_.attempt(
      [&] { return naming(copyName, [&] { return platform_.files.keepCopy(name, copyName); }); });
}

namespace {

// Runs the step once and turns a PlatformError into a value; other exceptions pass through. A
// subject the error already has wins over `name`.
template <class Step>
std::optional<PlatformError> failureOf(const std::string& name, Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const PlatformError& e) {
    return PlatformError(e.number(), e.subject().empty() ? name : e.subject());
  }
}

}  // namespace

// `bytes` is assigned only once the read has returned, so after a failure it still holds what the
// caller put there.
std::optional<PlatformError> Devices::tryReadFile(const std::string& name, std::string& bytes) {
  return failureOf(name, [&] { bytes = platform_.files.readFile(name); });
}

std::optional<PlatformError> Devices::tryReplaceFile(const std::string& name,
                                                     std::string_view bytes) {
  return failureOf(name, [&] { platform_.files.replaceFile(name, bytes); });
}

std::optional<PlatformError> Devices::tryKeepCopy(const std::string& name,
                                                  const std::string& copyName) {
  return failureOf(copyName, [&] { platform_.files.keepCopy(name, copyName); });
}

void Devices::loadImage(const std::string& file, std::optional<int> page) {
  readFileAs(file, [&](const std::string& bytes) { platform_.console.loadImage(bytes, page); });
}

void Devices::openPort(std::string_view deviceText, int recordLength) {
  recovery_.attempt([&] { platform_.serial.open(deviceText, recordLength); });
}

// Close lets the written bytes go out and raises nothing.
void Devices::closePort() { platform_.serial.close(); }

void Devices::write(std::string_view bytes) {
  recovery_.attempt([&] { platform_.serial.write(bytes); });
}

int Devices::bytesWaiting() {
  return recovery_.attempt([&] { return platform_.serial.bytesWaiting(); });
}

// Count and read are two separate steps: if the read fails and is tried again, it asks for the
// same n.
std::string Devices::readWaiting() {
  int n = bytesWaiting();
  return recovery_.attempt([&] { return platform_.serial.read(n); });
}

std::string Devices::overhear() {
  std::string out;
  // A few rounds at most: a read stops at a byte with a line fault, the rest comes next round.
  for (int round = 0; round < 8; ++round) {
    try {
      int n = platform_.serial.bytesWaiting();
      if (n <= 0) break;
      out += platform_.serial.read(n);
    } catch (const PlatformError&) {
      // With the port still open, a fault only uses up one of the rounds; with it closed, further
      // rounds could bring nothing. What earlier rounds gathered is returned either way.
      if (!platform_.serial.isOpen()) break;
    }
  }
  return out;
}

// The handler is passed on without std::move, because a retry needs it again.
void Devices::setReceiveHandler(int port, std::function<void()> handler) {
  recovery_.attempt([&] { platform_.serial.setReceiveHandler(port, handler); });
}

void Devices::receiveOn(int port) {
  recovery_.attempt([&] { platform_.serial.receiveOn(port); });
}

void Devices::receiveOff(int port) {
  recovery_.attempt([&] { platform_.serial.receiveOff(port); });
}

}  // namespace orvex
