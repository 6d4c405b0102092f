#include "core/error_recovery.h"

#include <string_view>

#include "platform/number_form.h"
#include "platform/scope_guard.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

struct PromptText {
  const char* text;
  bool questionMark;
};

// The prompt for an error number; nullptr text means the generic "ERROR # n" form.
PromptText promptFor(int n) {
  switch (n) {
    case errnum::DeviceTimeout:
    case errnum::DeviceFault:
    case errnum::OutOfPaper: return {"Device not ready. Fix and press ENTER", false};
    case errnum::FileNotFound: return {"File not found. New file name:", true};
    case errnum::DiskMediaError: return {"Bad Disk. Replace and press ENTER", false};
    case errnum::DiskFull:
    case errnum::TooManyFiles: return {"Disk full. Replace and press ENTER", false};
    case errnum::BadFileName: return {"Bad file name. New file name", true};
    case errnum::PermissionDenied: return {"Disk write protected. Change and press ENTER", false};
    case errnum::DiskNotReady: return {"Disk not ready. Fix and press ENTER", false};
    default: return {nullptr, true};
  }
}

// What failed, as "COM1: Device I/O error", on one screen line, then the note; once the error
// has come back, with " - type QUIT to leave the program". A long subject is cut at its end, so
// the file or port it names still shows.
std::string causeNotice(const PlatformError& error, bool wayOut,
                        const ErrorRecovery::CauseNote& causeNote) {
  constexpr std::size_t kLine = 79;
  const std::string tail = wayOut ? " - type QUIT to leave the program" : "";
  std::string text(error.text());
  std::string subject = error.subject();
  std::size_t room = kLine - tail.size() - text.size() - (subject.empty() ? 0 : 2);
  if (subject.size() > room) subject = subject.substr(0, room - 3) + "...";
  std::string cause = subject.empty() ? text : subject + ": " + text;
  const std::size_t noteRoom = kLine - tail.size() - cause.size();
  std::string note = causeNote ? causeNote(error, noteRoom) : "";
  return cause + note.substr(0, noteRoom) + tail;
}

}  // namespace

void ErrorRecovery::handle(const PlatformError& error, int failures) {
  std::string traced = std::to_string(error.number()) + " " + std::string(error.text());
  if (!error.subject().empty()) traced += " (" + error.subject() + ")";
  console_.pollPoint().trace().note("error", traced);
  if (unattended_ > 0) throw UnattendedFailure{error.number()};
  if (error.number() == errnum::DeviceIoError) {
    // The window is cleared and the tone sounds as for every error; then the status request.
    console_.clearWindow();
    errorTone_();
    throw StatusRequestInstead{};
  }
  prompt(error, failures, Tone::Sound);
}

void ErrorRecovery::handleRepeatedDeviceError(const PlatformError& error, int failures) {
  prompt(error, failures, Tone::AlreadySounded);
}

void ErrorRecovery::showCause(const PlatformError& error, bool wayOut) {
  // On the window's last rows, below the prompt's two, so the prompt stands where it always does.
  // The last row holds the error's advice when it has one (the cause and its fix: a port this
  // user may not open), with the cause notice above it.
  const int last = console_.windowBottom();
  const int firstFree = console_.windowTop() + 2;
  int row = last;
  if (!error.advice().empty() && last >= firstFree) {
    console_.locate(last, 1);
    console_.print(error.advice().substr(0, 79));
    --row;
  }
  if (row >= firstFree) {
    console_.locate(row, 1);
    console_.print(causeNotice(error, wayOut, causeNote_));
  }
  console_.locate(console_.windowTop(), 1);
}

void ErrorRecovery::handleRefusedFile(const PlatformError& error) {
  console_.pollPoint().trace().note("error", std::to_string(error.number()) + " " + error.what());
  prompt(error, 1, Tone::Sound, Notice::Reason);
}

void ErrorRecovery::prompt(const PlatformError& error, int failures, Tone tone, Notice notice) {
  // A failure while the operator is being prompted is not handled: it ends the program.
  if (active_) throw ProgramExit{1, error.what(), error.advice()};
  FlagRaised prompting(active_);
  std::string reply;
  try {
    console_.clearWindow();
    if (tone == Tone::Sound) errorTone_();
    if (notice == Notice::Reason && console_.windowBottom() > console_.windowTop() + 2) {
      // The whole reason above the way out, on the window's last two rows.
      console_.locate(console_.windowBottom() - 1, 1);
      console_.print(error.subject().substr(0, 80));
      console_.locate(console_.windowBottom(), 1);
      console_.print("Mend the file and press ENTER - type QUIT to leave the program");
      console_.locate(console_.windowTop(), 1);
    } else {
      showCause(error, failures > 0);
    }
    PromptText p = promptFor(error.number());
    const bool escapeLeaves = escapeLeaves_ > 0;
    if (p.text) {
      reply = console_.inputText(p.text,
                                 {.questionMark = p.questionMark, .escapeLeaves = escapeLeaves});
    } else {
      console_.printLine("ERROR # " + numberForm(static_cast<float>(error.number())));
      reply = console_.inputText("HIT ENTER TO RESUME", {.escapeLeaves = escapeLeaves});
    }
    if (escapeLeaves && console_.inputLeft()) throw LeftAtPrompt{};
  } catch (const PlatformError& inner) {
    throw ProgramExit{1, inner.what()};
  }
  // What is typed is not used, except to leave a prompt that keeps coming back.
  if (failures > 0 && upperCased(trimmed(reply, " ")) == "QUIT")
    throw ProgramExit{1, error.what(), error.advice()};
}

}  // namespace orvex
