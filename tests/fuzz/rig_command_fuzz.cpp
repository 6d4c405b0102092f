// The network server's command lines. Whatever a client sends, each command of a line gets
// exactly one reply in the form it asked for: a blank line none, a plain read its value lines,
// everything else a last line "RPRT n" with n 0 or below. A set that reaches the radio carries a
// value the radio can take, and a line end with or without CR reads the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "net/rig_protocol.h"

namespace {

using namespace orvex;

RigReading reading() {
  RigReading r;
  r.memory = 3;
  r.sides[0] = {true, 14074055, ModeCode::Usb};
  return r;
}
const RigReading kReading = reading();

// The reply's last item: after its last separator (a line end, or the extended form's own).
std::string_view lastLine(std::string_view reply, char separator = '\n') {
  reply.remove_suffix(1);
  const char separators[] = {separator, '\n', 0};
  std::size_t cut = reply.find_last_of(separators);
  return cut == std::string_view::npos ? reply : reply.substr(cut + 1);
}

void checkRequest(const RigRequest& request) {
  std::string reply = rigReply(request, kReading);
  FUZZ_CHECK(reply.empty() == (request.action == RigAction::None));
  if (reply.empty()) return;
  FUZZ_CHECK(reply.back() == '\n');

  if (request.action == RigAction::SetFrequency)
    FUZZ_CHECK(request.hz >= 100000 && request.hz <= 29999990);
  if (request.action == RigAction::SetMemory)
    FUZZ_CHECK(request.channel >= 1 && request.channel <= 26);
  if (request.action == RigAction::SetMode) FUZZ_CHECK(static_cast<int>(request.mode) <= 5);
  if (request.changesRadio())
    FUZZ_CHECK(request.action == RigAction::SetFrequency || request.action == RigAction::SetMode ||
               request.action == RigAction::SetVfo || request.action == RigAction::SetMemory);

  if (request.action == RigAction::Quit) {
    FUZZ_CHECK(reply == "RPRT 0\n");
    return;
  }
  const RigCommand* row = request.command;
  if (row && row->ending == RigEnding::Bare) return;
  bool plainRead = !request.extended && row && request.action != RigAction::Refused &&
                   row->ending == RigEnding::Values;
  std::string_view last = lastLine(reply, request.extended ? request.separator : '\n');
  if (plainRead) {
    // Its values alone, or values and then the read's failure.
    if (reply.find("RPRT") != std::string::npos) FUZZ_CHECK(last.starts_with("RPRT -"));
  } else {
    FUZZ_CHECK(last.starts_with("RPRT "));
    std::string_view code = last.substr(5);
    FUZZ_CHECK(code == "0" || (code.size() >= 2 && code[0] == '-' && code[1] != '0'));
    if (request.action == RigAction::Refused) FUZZ_CHECK(code != "0");
  }

  // A set the main loop could not start in time answers the busy code in the same form.
  if (request.changesRadio())
    FUZZ_CHECK(lastLine(rigReply(request, kReading, rigerr::BusBusy),
                        request.extended ? request.separator : '\n') == "RPRT -14");
}

void checkLine(std::string_view line) {
  std::vector<RigRequest> requests = parseRigLine(line);
  for (const RigRequest& request : requests) checkRequest(request);
  // Nothing follows a quit on its line.
  for (std::size_t i = 0; i + 1 < requests.size(); ++i)
    FUZZ_CHECK(requests[i].action != RigAction::Quit);
  // The same line ended by CR LF reads the same.
  if (line.empty() || line.back() != '\r') {
    std::vector<RigRequest> again = parseRigLine(std::string(line) + "\r");
    FUZZ_CHECK(again.size() == requests.size());
    for (std::size_t i = 0; i < again.size() && i < requests.size(); ++i)
      FUZZ_CHECK(rigReply(again[i], kReading) == rigReply(requests[i], kReading));
  }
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
