#pragma once
// The program frame: start-up, the title and main screens, the main loop with its sixteen command
// keys and the exit.

#include <array>
#include <functional>
#include <string_view>

#include "civ/bus_trace.h"
#include "core/services.h"
#include "directory/station_directory.h"
#include "link/civ_link.h"
#include "link/transceive_listener.h"
#include "net/rig_server.h"
#include "platform/network.h"
#include "platform/platform.h"

namespace orvex {

inline constexpr std::string_view kCommandKeys = "FMSUDWLRTOEVBI#&";

class Program {
 public:
  explicit Program(Platform& platform);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The whole run: start-up, then the main loop until the operator leaves. Returns the exit
  // status; a failure before the error recovery is installed throws PlatformError.
  int run();

  void startUp();
  [[noreturn]] void mainLoop();
  void confirmExit();

  // The command run for a key of kCommandKeys; a key with no command only beeps.
  void setCommand(char key, std::function<void()> command);

  // The folder of the installed copies of the shipped files, named on the error prompt's cause
  // line when one of them is missing.
  void setShippedFolder(std::string folder);

  // Share the radio with other programs on a listening socket (Hamlib's rigctld protocol).
  void listen(std::unique_ptr<StreamListener> listener);
  RigServer* server() { return server_.get(); }

  Services services;
  CivLink civ;
  TransceiveListener transceive;
  StationDirectory directory;
  std::string exitMessage;  // for standard error when the run ends on a failure
  std::string exitNote;     // and what to do about it; "" for nothing to add

 private:
  void restartSteps();  // start-up steps 6 to 15
  // When the panel's clock text changes next, so the loop wakes to redraw it.
  double nextClockChange();

  std::array<std::function<void()>, kCommandKeys.size()> commands_{};
  CivTraceReader traceReader_;  // the trace reads the channel's bytes as CI-V frames
  std::unique_ptr<RigServer> server_;
};

}  // namespace orvex
