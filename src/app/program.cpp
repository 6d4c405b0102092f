#include "app/program.h"

#include <cmath>

#include "app/keyboard.h"
#include "app/status_panel.h"
#include "directory/directory_file.h"

namespace orvex {

Program::Program(Platform& p)
    : platform(p),
      recovery(p.console, [this] { errorTone(); }),
      civ(p, recovery, status, settings, flags) {
  civ.setErrorTone([this] { errorTone(); });
  setCommand('R', [this] { civ.requestStatus(); });
  setCommand('E', [this] { confirmExit(); });
}

void Program::setCommand(char key, std::function<void()> command) {
  commands_.at(kCommandKeys.find(key)) = std::move(command);
}

int Program::run() {
  try {
    startUp();
  } catch (const ProgramExit& exit) {
    exitMessage = exit.message;
    return exit.status;
  }
  return 0;
}

void Program::keyBeep() {
  if (settings.beepsOn()) platform.console.tone(2500, 1);
}

void Program::errorTone() { platform.console.tone(50, 5); }

void Program::startUp() {
  Console& console = platform.console;
  status = RadioStatus{};
  flags = LoadingFlags{};
  console.setFullWindow();
  console.clearWindow();
  directory.changed = false;
  console.locate(25, 24);
  console.print("Loading ** STATION DIRECTORY **");
  loadDirectory(platform, directory);
  civ.buildConstants();
  for (;;) {
    try {
      try {
        restartSteps();
      } catch (const StatusRequestInstead&) {
        // A device error in a start-up step has no caller to return to: after the status
        // request the run goes on at the main screen.
        civ.requestStatus();
        showMainScreen();
      }
      mainLoop();
    } catch (const RestartFromSettings&) {
      // The setup dialog has saved new settings: take them up from the reading of the file.
    }
  }
}

void Program::restartFromSettings() { throw RestartFromSettings{}; }

void Program::restartSteps() {
  Console& console = platform.console;
  console.setFullWindow();
  console.clearWindow();
  readSettings();
  civ.openControllerPort();
  recovery.install();
  console.setTextMode();
  if (settings.colour()) {
    loadScreenImage("SC1CLUM.SCR", 1);
    loadScreenImage("SC2CLUM.SCR", 2);
    console.copyPage(1, 0);
  } else {
    loadScreenImage("SC1MLUM.SCR", std::nullopt);
  }
  waitForKey(console);
  console.clearWindow();
  civ.requestStatus();
  showMainScreen();
}

void Program::loadScreenImage(const char* file, std::optional<int> page) {
  recovery.attempt([&] { platform.console.loadImage(platform.files.readFile(file), page); });
}

void Program::showMainScreen() {
  Console& console = platform.console;
  if (settings.colour())
    console.copyPage(2, 0);
  else
    loadScreenImage("SC2MLUM.SCR", std::nullopt);
  console.setWindow(19, 25);
}

double Program::nextClockChange() {
  // The time text is rounded to the nearest second, so it changes at each half second.
  double s = platform.clock.localTime().secondsSinceMidnight;
  double next = std::floor(s + 0.5) + 0.5;
  return platform.clock.now() + (next - s);
}

void Program::mainLoop() {
  Console& console = platform.console;
  for (;;) {
    console.clearWindow();
    std::string key;
    for (;;) {
      key = upperCase(console.inkey());
      drawStatusPanel(console, status);
      if (!key.empty()) break;
      platform.pollPoint.wait(nextClockChange(), WaitFor::Key);
    }
    std::size_t position = key.size() == 1 ? kCommandKeys.find(key[0]) : std::string_view::npos;
    if (position == std::string_view::npos) continue;
    keyBeep();
    if (commands_[position]) civ.routine(commands_[position]);
  }
}

void Program::confirmExit() {
  Console& console = platform.console;
  console.clearWindow();
  console.printLine();
  console.printLine("ARE YOU SURE (Y/N) ?");
  std::string key = upperCase(waitForKey(console));
  if (key != "Y") {
    console.clearWindow();
    return;
  }
  console.setFullWindow();
  console.clearWindow();
  platform.serial.close();
  throw ProgramExit{0, {}};
}

void Program::readSettings() {
  recovery.attempt([&] {
    try {
      settings = parseSettings(platform.files.readFile(kSettingsFile));
    } catch (const PlatformError& e) {
      if (!e.subject().empty()) throw;
      throw PlatformError(e.number(), kSettingsFile);  // say which file ended too soon
    }
  });
}

void Program::writeSettings() {
  std::string bytes = settingsFileBytes(settings);
  recovery.attempt([&] { platform.files.replaceFile(kSettingsFile, bytes); });
}

}  // namespace orvex
