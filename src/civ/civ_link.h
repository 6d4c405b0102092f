#pragma once
// The program's side of the CI-V bus: the one frame sender, the status request with its two reply
// handlers, the paced wait, and the frequency and mode setters built on them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/error_recovery.h"
#include "app/radio_status.h"
#include "app/settings.h"
#include "civ/codes.h"
#include "platform/platform.h"

namespace orvex {

class CivLink {
 public:
  CivLink(Platform& platform, ErrorRecovery& recovery, RadioStatus& status,
          const Settings& settings, LoadingFlags& flags);

  // Start-up: the preamble, the addresses, the end byte and the two reply headers.
  void buildConstants();

  // FE FE 28 02, command, 0 to 4 data bytes, FD in one write; nothing is read back.
  void sendFrame(std::uint8_t command, std::span<const std::uint8_t> data = {});

  // Read the radio's frequency and mode onto the panel (nothing while status checking is off).
  void requestStatus();

  // Wait on the clock while serving receive events.
  void waitSeconds(double seconds);

  // Command 0x05, then a status refresh unless a loading flag is set. A value that cannot be
  // sent as eight digits is refused with the error tone and no frame.
  void setFrequency(std::string_view kHzText);
  // Sets the panel's mode text to the letter's mode and returns its code.
  ModeCode modeFromLetter(char letter);
  // Command 0x06, then a status refresh unless a loading flag is set.
  void setMode(ModeCode code);

  // Channel 1 on the controller port as start-up opens it, receive event off.
  void openControllerPort();
  // The controller port's receive event number: the setting to the nearest whole number.
  int controllerEventPort() const;

  // The receive handlers that requestStatus attaches.
  void frequencyReplyHandler();
  void modeReplyHandler();

  // Run a routine that returns to its caller; a device I/O error inside it gives way to a status
  // request, after which control returns to the caller as if the routine had ended.
  template <class Body>
  void routine(Body&& body) {
    try {
      body();
    } catch (const StatusRequestInstead&) {
      requestStatus();
    }
  }

  void setErrorTone(std::function<void()> tone) { errorTone_ = std::move(tone); }

 private:
  void requestStatusOnce();
  std::string readWaitingBlock();
  // A receive handler as the poll point runs it: one routine that returns to the point it
  // interrupted.
  void serveHandler(void (CivLink::*handler)());

  Platform& platform_;
  ErrorRecovery& recovery_;
  RadioStatus& status_;
  const Settings& settings_;
  LoadingFlags& flags_;
  std::function<void()> errorTone_;

  std::string preamble_, radioAddress_, controllerAddress_, endByte_;
  std::string frequencyReplyHeader_, modeReplyHeader_;
  int statusRequestDepth_ = 0;
};

}  // namespace orvex
