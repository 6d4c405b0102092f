#pragma once
// The command lines of Hamlib's rigctld network protocol, as far as this radio can answer them:
// one line in, a request out (a pure parse), and the reply text for a request once it has been
// answered. The server around it does the sockets and the radio.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/modes.h"

namespace orvex {

namespace rigerr {  // Hamlib's codes, sent negated: "RPRT -n"
inline constexpr int Ok = 0;
inline constexpr int InvalidArgument = 1;  // a malformed line or a value out of range
inline constexpr int NotImplemented = 4;   // an unknown command
inline constexpr int TimedOut =
    5;  // the port is closed, in an error prompt, or the radio did not answer
inline constexpr int Rejected = 9;       // the radio answered FA
inline constexpr int NotAvailable = 11;  // also: a side the radio has not reported since start
inline constexpr int BusBusy = 14;       // the operator held the radio longer than a client waits
}  // namespace rigerr

// The longest command line a client may send, its line end not counted.
inline constexpr std::size_t kLongestRigLine = 1024;

enum class RigAction {
  None,  // a blank line: no reply
  Quit,
  CheckVfo,
  DumpState,
  DumpCaps,
  GetFrequency,
  SetFrequency,
  GetMode,
  SetMode,
  GetVfo,
  SetVfo,
  GetSplit,
  SetSplit,
  GetPtt,
  SetPtt,
  GetMemory,
  SetMemory,
  GetPowerStatus,
  GetLockMode,  // Hamlib 4.6's client asks before each mode set
  GetVfoInfo,
  GetVfoList,
  GetModes,
  GetLevel,
  Refused,  // answered with its error alone
};

enum class RigVfo { A, B, Memory };

// How a successful reply in the plain form ends: after its values (a read), with "RPRT 0" after
// whatever it printed (a set, and the few reads rigctld answers so), or with neither.
enum class RigEnding { Values, Result, Bare };

// One row of the command table: everything the parse and the reply need to know of a command.
struct RigCommand {
  char letter;  // 0: long name only
  std::string_view longName;
  RigAction action;
  int argumentsIn;
  std::array<std::string_view, 5> labels;  // of the values out, for the extended reply
  RigEnding ending = RigEnding::Values;
  bool sets = false;      // carried out on the radio by the main loop
  bool takesVfo = false;  // a VFO word may follow its name
};

struct RigRequest {
  RigAction action = RigAction::None;
  const RigCommand* command = nullptr;  // its row; none for a blank or unknown command
  // The reply form: plain, or extended ('+' gives '\n' between items, ';' and others themselves).
  bool extended = false;
  char separator = '\n';
  std::string longName;           // "set_freq", for the extended reply's first line
  std::string arguments;          // as given, blank-separated, for that line
  int error = 0;                  // for Refused: the code, positive
  std::uint32_t hz = 0;           // SetFrequency
  ModeCode mode = ModeCode::Usb;  // SetMode
  RigVfo vfo = RigVfo::A;         // SetVfo
  bool sameVfo = false;           // SetVfo to the current side: nothing to do
  int channel = 0;                // SetMemory: one of the radio's channels
  std::optional<RigVfo> target;   // the side a read or a set names; none: the current side
  bool changesRadio() const;      // a set that goes to the radio (not a no-op)
};

// What the radio last reported for one side; reported=false until the first report since start.
struct RigSide {
  bool reported = false;
  std::uint32_t hz = 0;
  std::optional<ModeCode> mode;
};

// What the radio is, for the sets' limits and the capability dumps: the ranges it receives (in
// hertz, both ends included), its memory channels and Hamlib's number and name for it. The
// defaults are the radio at 28h.
struct RigFacts {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rangesHz{{100'000, 29'999'990}};
  int firstChannel = 1;
  int lastChannel = 26;
  int model = 3014;
  std::string modelName = "IC-725";
};

// What the reads answer: the program's record of the radio's reports, never the panel's texts.
struct RigReading {
  RigFacts radio;
  bool available = true;  // false while the port is closed or an error prompt is up: reads and sets
                          // answer RPRT -5 at once
  RigVfo vfo = RigVfo::A;        // the side the radio is on as far as the program knows
  int memory = 0;                // the selected channel, 0 = none
  std::array<RigSide, 3> sides;  // indexed by static_cast<int>(RigVfo): A, B, Memory
  const RigSide& side(RigVfo v) const { return sides[static_cast<int>(v)]; }
};

// The commands of one line, in order: rigctld reads a stream of commands, so one line may hold
// several ("+f +m +v", "fmv"); a mark applies to the one command it follows. A CR before the
// line end is allowed. Nothing for a blank line.
// A frequency or channel the radio does not have refuses its set.
std::vector<RigRequest> parseRigLine(std::string_view line, const RigFacts& radio = {});
// The first command of a line (a blank request for a blank line).
RigRequest parseRigCommand(std::string_view line, const RigFacts& radio = {});

// The reply to a request: for a read the values of `reading`, for a set the result `error`
// (0 done, or a positive code). Nothing for a blank line.
std::string rigReply(const RigRequest& request, const RigReading& reading, int error = 0);

// The Hamlib name of a mode ("USB") and the passband reported with it.
std::string_view rigModeName(ModeCode mode);
int rigPassband(ModeCode mode);

}  // namespace orvex
