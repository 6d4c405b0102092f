// orvex: remote control of an Icom HF transceiver over the CI-V bus, on an 80 x 25 text screen.
// Everything it needs lives in the current folder: ORVEX.PIF, ORVEX.DIR, the four screen images,
// and COM1 / COM2 when the serial ports are not the machine's first two.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/port_setting_note.h"
#include "app/profile_check.h"
#include "app/program.h"
#include "app/shipped_files.h"
#include "platform/escaped_text.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/installed_folder.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/process_exit.h"
#include "platform/linux/station_lock.h"
#include "platform/linux/tcp_network.h"
#include "platform/linux/trace_file.h"
#include "platform/version.h"

// The shipped files' folder as installed: relative to the installation (beside bin/), and where
// the build meant to install it.
#ifndef ORVEX_SHARE_DIR
#define ORVEX_SHARE_DIR ""
#endif
#ifndef ORVEX_SHARE_SUBDIR
#define ORVEX_SHARE_SUBDIR "share/orvex"
#endif

int main(int argc, char** argv) {
  // The options are settled before the terminal is taken, so help, the version and a refusal
  // leave the terminal as it was.
  orvex::CommandLine line =
      orvex::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case orvex::CommandLine::Action::Help: std::cout << orvex::kCommandLineHelp; return 0;
    case orvex::CommandLine::Action::Version:
      std::cout << "orvex " << orvex::programVersion() << "\n";
      return 0;
    case orvex::CommandLine::Action::Refuse:
      std::cerr << "orvex: " << orvex::escapedControls(line.refusal) << "\n"
                << orvex::kCommandLineUsage << "\n";
      return 2;
    case orvex::CommandLine::Action::Run: break;
  }
  std::optional<orvex::TraceFile> traceFile;
  std::string traceFailure;
  // The terminal, the serial port and the poll point live inside the body, so every way out of
  // it (the operator's exit, a failure, a termination signal) gives the terminal back before
  // anything is printed.
  int status = orvex::runToExit("orvex", [&] {
    // One program at a time in the station folder, for the whole run: a second one would
    // overwrite the first one's saves, or be overwritten by them.
    std::optional<orvex::StationLock> folderLock;
    try {
      folderLock.emplace(".");
    } catch (const orvex::StationBusy& busy) {
      return orvex::RunOutcome{2, busy.what(),
                               "end that one first, or run this one in another folder"};
    } catch (const orvex::StationLockUnavailable& e) {
      // A folder that cannot be locked can still be worked in; the operator is told before the
      // screen is taken, where the line stays once the program ends.
      std::cerr << "orvex: " << orvex::escapedControls(e.what())
                << "; running without the station folder's lock\n";
    }
    // The listening socket is taken before the terminal, so a port in use is told plainly.
    std::unique_ptr<orvex::StreamListener> listener;
    if (line.listen) {
      try {
        listener = orvex::TcpNetwork().listen(line.listen->host, line.listen->port);
      } catch (const orvex::NetworkError& error) {
        return orvex::RunOutcome{2, error.what(), "give another address or port with --listen"};
      }
    }
    // The radio's profile is looked at before the terminal is taken, so a refused file is told
    // here and nothing goes on the bus; the program reads it again as it starts. A file that
    // cannot be read at all is left to that reading, which names the failure.
    std::optional<std::string> profileBytes;
    try {
      profileBytes = orvex::DiskFiles().readFile(orvex::profileFileName());
    } catch (const orvex::PlatformError&) {
    }
    if (std::string refusal = orvex::profileRefusal(profileBytes); !refusal.empty())
      return orvex::RunOutcome{2, refusal, "mend the file, or remove it for the radio at 28h"};
    // The trace file is opened before the terminal is taken, so a name that cannot be written is
    // said at once, and after the refusals above, so a start refused makes no file; later
    // failures only stop the tracing, reported after the run.
    if (!line.traceFile.empty()) {
      try {
        traceFile.emplace(line.traceFile);
      } catch (const std::runtime_error& e) {
        return orvex::RunOutcome{2, std::string("cannot write the trace to ") + e.what()};
      }
    }
    orvex::LinuxPlatform linux;
    // Whichever way the body is left, the trace's last lines are written after the program has
    // closed what it holds open.
    struct TraceEnd {
      TraceEnd(orvex::Trace& t, std::string& f) : trace(t), failure(f) {}
      TraceEnd(const TraceEnd&) = delete;
      TraceEnd& operator=(const TraceEnd&) = delete;
      orvex::Trace& trace;
      std::string& failure;
      ~TraceEnd() {
        trace.note("trace", "ends");
        trace.finish();
        failure = trace.failure();
      }
    };
    std::optional<TraceEnd> traceEnd;
    if (traceFile) {
      orvex::Trace& trace = linux.pollPoint.trace();
      trace.start(*traceFile);
      trace.note("trace", "orvex " + std::string(orvex::programVersion()) + " begins");
      traceEnd.emplace(trace, traceFailure);
    }
    orvex::Platform platform = linux.platform();
    orvex::Program program(platform);
    const std::string shippedFolder = orvex::installedFolder(ORVEX_SHARE_SUBDIR, ORVEX_SHARE_DIR);
    program.setShippedFolder(shippedFolder);
    if (listener) program.listen(std::move(listener));
    try {
      int status = program.run();
      return orvex::RunOutcome{status, program.exitMessage, program.exitNote};
    } catch (const orvex::PlatformError& error) {
      // A shipped file missing at the first start: say where the installed copies are; the
      // controller port missing: which setting names it and how to get past it.
      const bool installed = program.services.recovery.installed();
      std::string note = orvex::shippedFilesNote(error, installed, shippedFolder);
      if (note.empty()) note = orvex::portSettingNote(error, installed, program.services.settings);
      if (note.empty()) throw;
      return orvex::RunOutcome{1, error.what(), note};
    }
  });
  if (!traceFailure.empty()) std::cerr << "orvex: " << orvex::escapedControls(traceFailure) << "\n";
  if (traceFile && traceFile->dropped() > 0)
    std::cerr << "orvex: " << orvex::escapedControls(traceFile->path()) << ": "
              << traceFile->dropped()
              << (traceFile->dropped() == 1 ? " trace line" : " trace lines")
              << " dropped: the program reading the trace did not keep up\n";
  return status;
}
