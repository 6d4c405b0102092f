// The network server's command lines. Whatever a client sends, each line gets exactly one reply
// in the form it asked for: a blank line and q none, a plain read its value lines, everything else
// a last line "RPRT n" with n 0 or below. A set that reaches the radio carries a value the radio
// can take, and a line end with or without CR reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/rig_protocol.h"

namespace {

using namespace orvex;

const RigReading kReading{14074055, ModeCode::Usb, RigVfo::A, 3};

// The reply's last item: after its last separator (a line end, or the extended form's own).
std::string_view lastLine(std::string_view reply, char separator = '\n') {
  reply.remove_suffix(1);
  const char separators[] = {separator, '\n', 0};
  std::size_t cut = reply.find_last_of(separators);
  return cut == std::string_view::npos ? reply : reply.substr(cut + 1);
}

bool isRead(RigAction a) {
  switch (a) {
    case RigAction::GetFrequency:
    case RigAction::GetMode:
    case RigAction::GetVfo:
    case RigAction::GetSplit:
    case RigAction::GetPtt:
    case RigAction::GetMemory:
    case RigAction::GetPowerStatus:
    case RigAction::GetLockMode:
    case RigAction::DumpState:
    case RigAction::CheckVfo: return true;
    default: return false;
  }
}

void checkLine(std::string_view line) {
  RigRequest request = parseRigCommand(line);
  std::string reply = rigReply(request, kReading);
  bool silent = request.action == RigAction::None || request.action == RigAction::Quit;
  FUZZ_CHECK(reply.empty() == silent);
  if (silent) return;
  FUZZ_CHECK(reply.back() == '\n');

  if (request.action == RigAction::SetFrequency)
    FUZZ_CHECK(request.hz >= 100000 && request.hz <= 29999990);
  if (request.action == RigAction::SetMemory)
    FUZZ_CHECK(request.channel >= 1 && request.channel <= 26);
  if (request.action == RigAction::SetMode) FUZZ_CHECK(static_cast<int>(request.mode) <= 5);
  FUZZ_CHECK(request.changesRadio() ==
             (request.action == RigAction::SetFrequency || request.action == RigAction::SetMode ||
              request.action == RigAction::SetVfo || request.action == RigAction::SetMemory));

  bool plainRead = !request.extended && isRead(request.action);
  if (!plainRead && request.action != RigAction::CheckVfo) {
    std::string_view last = lastLine(reply, request.extended ? request.separator : '\n');
    FUZZ_CHECK(last.starts_with("RPRT "));
    std::string_view code = last.substr(5);
    FUZZ_CHECK(code == "0" || (code.size() >= 2 && code[0] == '-' && code[1] != '0'));
    if (request.action == RigAction::Refused) FUZZ_CHECK(code != "0");
    if (request.extended && request.separator != '\n')
      FUZZ_CHECK(reply.find('\n') == reply.size() - 1 || request.action == RigAction::DumpState);
  }
  if (plainRead) FUZZ_CHECK(reply.find("RPRT") == std::string::npos);

  // A set the main loop could not start in time answers the busy code in the same form.
  if (request.changesRadio())
    FUZZ_CHECK(lastLine(rigReply(request, kReading, rigerr::BusBusy),
                        request.extended ? request.separator : '\n') == "RPRT -14");

  // The same line ended by CR LF reads the same.
  if (line.empty() || line.back() != '\r')
    FUZZ_CHECK(rigReply(parseRigCommand(std::string(line) + "\r"), kReading) == reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // One command line per input line, as the server splits them.
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    if (line.size() <= kLongestRigLine) checkLine(line);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
