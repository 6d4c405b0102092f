#include "platform/linux/process_exit.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>

#include "platform/escaped_text.h"
#include "platform/linux/process_signals.h"

namespace orvex {

namespace {

// One line on standard error, whatever the message holds: a file or device name in it may carry
// line ends and escape sequences, shown escaped rather than acted on by the terminal.
void report(std::string_view name, std::string_view message) {
  const std::string line = escapedControls(message);
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), line.c_str());
}

// The type of the exception being handled, as the source names it.
std::string currentExceptionType() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "unknown";
  int status = 0;
  char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type->name();
  std::free(readable);
  return name;
}

}  // namespace

int runToExit(std::string_view name, const std::function<RunOutcome()>& body) {
  // Every handler below runs after the body's scope has been left, so the platform (and with it
  // the terminal and the serial line) is put back before anything is printed.
  int signal = 0;
  try {
    RunOutcome outcome = body();
    if (!outcome.message.empty()) report(name, outcome.message);
    if (!outcome.note.empty()) report(name, outcome.note);
    return outcome.status;
  } catch (const TerminationRequested& request) {
    signal = request.signal();
  } catch (const std::bad_alloc&) {
    // The library's own text ("std::bad_alloc") tells the operator nothing.
    signal = terminationSignal();
    if (signal == 0) report(name, "out of memory");
  } catch (const std::exception& e) {
    // A failure of a call that a request to end cut short is the request's doing.
    signal = terminationSignal();
    if (signal == 0) report(name, e.what());
  } catch (...) {
    signal = terminationSignal();
    if (signal == 0)
      report(name, "stopped by an unexpected failure (" + currentExceptionType() + ")");
  }
  if (signal != 0) exitForSignal(signal);
  return 1;
}

}  // namespace orvex
