#include "app/program.h"

#include <cmath>

#include "app/setup_dialog.h"
#include "app/shared_radio.h"
#include "app/shipped_files.h"
#include "app/status_panel.h"
#include "directory/directory_file.h"
#include "directory/directory_screen.h"
#include "panel/front_panel.h"
#include "terminal/terminal_mode.h"

namespace orvex {

Program::Program(Platform& platform)
    : services(platform), civ(services), transceive(services, civ) {
  services.pollPoint.trace().setReader(&traceReader_);
  setCommand('R', [this] { civ.requestStatus(); });
  setCommand('E', [this] { confirmExit(); });
  // Front-panel commands (panel/).
  setCommand('F', [this] { frequencyEntry(services, civ); });
  setCommand('M', [this] { modeEntry(services, civ); });
  setCommand('S', [this] { memoryChannelEntry(services, civ); });
  setCommand('U', [this] { memoryUp(services, civ); });
  setCommand('D', [this] { memoryDown(services, civ); });
  setCommand('W', [this] { memoryWrite(services, civ); });
  setCommand('I', [this] { memoryToVfo(services, civ); });
  setCommand('L', [this] { manualLoad(services, civ); });
  setCommand('V', [this] { vfoSelect(services, civ); });
  setCommand('#', [this] { disableStatusChecking(services); });
  setCommand('&', [this] { enableStatusChecking(services, civ); });
  // directory/: the station directory screen
  setCommand('T', [this] { DirectoryScreen(services, civ, directory).run(); });
  // Setup dialog (app/) and terminal mode (terminal/).
  setCommand('O', [this] { setupDialog(services); });
  setCommand('B', [this] { terminalMode(services, civ); });
}

void Program::setCommand(char key, std::function<void()> command) {
  commands_.at(kCommandKeys.find(key)) = std::move(command);
}

Program::~Program() { services.pollPoint.trace().setReader(nullptr); }

void Program::setShippedFolder(std::string folder) {
  services.recovery.setCauseNote(
      [folder = std::move(folder)](const PlatformError& error, std::size_t room) {
        return shippedFileCauseNote(error, folder, room);
      });
}

void Program::listen(std::unique_ptr<StreamListener> listener) {
  RigRadio radio{
      [this] {
        RigReading reading = readingOf(services, civ);
        reading.radio = rigFactsOf(services.profile);
        return reading;
      },
      [this](const RigRequest& request) { return carryOutRigSet(services, civ, request); }};
  server_ = std::make_unique<RigServer>(services.pollPoint, std::move(listener), radio);
}

int Program::run() {
  try {
    startUp();
  } catch (const ProgramExit& exit) {
    exitMessage = exit.message;
    exitNote = exit.note;
    return exit.status;
  }
  return 0;
}

void Program::startUp() {
  Console& console = services.console;
  services.status = RadioStatus{};
  services.flags = LoadingFlags{};
  console.setFullWindow();
  console.clearWindow();
  directory.changed = false;
  console.locate(25, 24);
  console.print("Loading ** STATION DIRECTORY **");
  loadDirectory(services, directory);
  // The record holds the channels and frequencies of the radio the profile names.
  services.readProfile();
  services.memories.load();
  // The CI-V frame constants are compiled in (civ/codes.h): nothing to build at run time.
  for (;;) {
    try {
      try {
        restartSteps();
      } catch (const StatusRequestInstead&) {
        // A device error in a start-up step has no caller to return to: after the status
        // request the run goes on at the main screen.
        civ.requestStatus();
        services.showMainScreen();
      }
      mainLoop();
    } catch (const RestartFromSettings&) {
      // The setup dialog has saved new settings: take them up from the reading of the file.
    }
  }
}

void Program::restartSteps() {
  Console& console = services.console;
  Devices& devices = services.devices;
  console.setFullWindow();
  console.clearWindow();
  services.readSettings();
  services.readProfile();
  traceReader_.setRadio(services.profile.address);
  civ.openControllerPort();
  services.recovery.install();
  console.setTextMode();
  console.setMonochrome(!services.settings.colour());
  if (services.settings.colour()) {
    devices.loadImage("SC1CLUM.SCR", 1);
    devices.loadImage("SC2CLUM.SCR", 2);
    console.copyPage(1, 0);
  } else {
    devices.loadImage("SC1MLUM.SCR", std::nullopt);
  }
  services.pauseForKey();
  console.clearWindow();
  civ.requestStatus();
  services.showMainScreen();
}

double Program::nextClockChange() {
  // The time text is rounded to the nearest second, so it changes at each half second.
  double s = services.clock.localTime().secondsSinceMidnight;
  double next = std::floor(s + 0.5) + 0.5;
  return services.clock.now() + (next - s);
}

void Program::mainLoop() {
  Console& console = services.console;
  for (;;) {
    console.clearWindow();
    // What the operator should know of the memory record, on the window's last row above the
    // status panel.
    if (std::string note = services.memories.takeNote(); !note.empty()) {
      console.locate(console.windowBottom() - 1, 1);
      console.print(note.substr(0, 79));
    }
    std::string key;
    for (;;) {
      key = upperCase(console.inkey());
      drawStatusPanel(console, services.status);
      if (!key.empty()) break;
      // Between the operator's commands the sets of the radio's other users are carried out,
      // each as a command of its own.
      if (server_ && server_->carryOutPendingSets()) break;
      services.pollPoint.wait(nextClockChange(), WaitFor::Key);
    }
    if (key.empty()) continue;
    std::size_t position = key.size() == 1 ? kCommandKeys.find(key[0]) : std::string_view::npos;
    if (position == std::string_view::npos) continue;
    services.keyBeep();
    if (commands_[position]) services.routine(commands_[position]);
  }
}

void Program::confirmExit() {
  Console& console = services.console;
  console.clearWindow();
  console.printLine();
  console.printLine("ARE YOU SURE (Y/N) ?");
  std::string key = upperCase(services.waitForKey());
  if (key != "Y") {
    console.clearWindow();
    return;
  }
  console.setFullWindow();
  console.clearWindow();
  services.devices.closePort();
  throw ProgramExit{0, {}};
}

}  // namespace orvex
