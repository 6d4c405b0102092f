#pragma once
// What every part of the program shares: the console, the error recovery with the devices behind
// it, the settings, the status panel's record, the loading flags, the two tones, the main screen
// and the routine boundary at which a device I/O error gives way to a status request.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "civ/radio_profile.h"
#include "core/devices.h"
#include "core/error_recovery.h"
#include "core/exits.h"
#include "core/memory_book.h"
#include "core/radio_status.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "platform/scope_guard.h"

namespace orvex {

class Services {
 public:
  explicit Services(Platform& platform);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Console& console;
  Clock& clock;
  PollPoint& pollPoint;
  ErrorRecovery recovery;
  Devices devices;
  Settings settings;
  // The radio's facts, from the profile file (the default profile when there is none).
  RadioProfile profile = defaultProfile();
  RadioStatus status;
  LoadingFlags flags;
  // What the radio's memory channels were written with.
  MemoryBook memories;

  // 2500 Hz for one clock tick, only when key beeps are on.
  void keyBeep();
  // 50 Hz for five clock ticks, always.
  void errorTone();

  // The next key text, whatever it is; the next key among the single characters of `accepted`
  // (upper-cased; every other key passed over).
  // Both show the cursor while they wait; pauseForKey() keeps it hidden.
  std::string waitForKey();
  char waitForKeyIn(std::string_view accepted);
  std::string pauseForKey();

  // The main screen image on view and the window on rows 19 to 25.
  void showMainScreen();
  // Back to the reading of the settings (the setup dialog's end); caught by the program frame.
  [[noreturn]] void restartFromSettings() { throw RestartFromSettings{}; }

  void readSettings();
  // The profile file read again. A refused file ends the run before the error recovery is
  // installed; later it is error 64 with the field and why, and QUIT the way out.
  void readProfile();
  void writeSettings();

  // The status request, provided by the CI-V link above this layer.
  void setStatusRequest(std::function<void()> request) { statusRequest_ = std::move(request); }
  void requestStatus();

  // Run `body` as one routine: a device I/O error inside it abandons it, the status request runs
  // in its place and control returns to the caller as if the routine had ended. Inside a status
  // request the error is passed on, so the request itself starts again.
  template <class Body>
  void routine(Body&& body) {
    try {
      body();
    } catch (const StatusRequestInstead&) {
      if (statusRequestDepth_ > 0) throw;
      ++abandoned_;
      requestStatus();
    }
  }
  // How many routines a device error has abandoned so far: a sequence of frames went out whole
  // only if this did not change while it ran.
  long abandonedRoutines() const { return abandoned_; }
  // Marks the extent of a status request for routine().
  class InStatusRequest : DepthRaised {
   public:
    explicit InStatusRequest(Services& s) : DepthRaised(s.statusRequestDepth_) {}
  };
  bool inStatusRequest() const { return statusRequestDepth_ > 0; }

 private:
  std::function<void()> statusRequest_;
  int statusRequestDepth_ = 0;
  long abandoned_ = 0;
};

}  // namespace orvex
