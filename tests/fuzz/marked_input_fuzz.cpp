// The serial line-fault decoder. Any bytes and fault marks, encoded the way the driver marks them,
// decode back to themselves; a stream with no 0xFF byte passes unchanged; and the same stream
// decodes the same whether it comes in one read or split into several (marks straddling reads).
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/error.h"
#include "platform/linux/termios_port.h"

namespace {

using namespace orvex;

// A received byte; -1 for one taken with a line fault (the buffer hides its value).
using Received = std::vector<int>;

Received drain(ReceiveBuffer& buffer) {
  Received out;
  while (buffer.waiting() > 0) {
    try {
      std::string b = buffer.take(1);
      out.push_back(static_cast<unsigned char>(b[0]));
    } catch (const PlatformError& error) {
      FUZZ_CHECK(error.number() == errnum::DeviceIoError);
      out.push_back(-1);
    }
  }
  return out;
}

Received decode(const std::vector<std::string>& reads) {
  ReceiveBuffer buffer(1 << 20);
  MarkedInput input;
  for (const std::string& read : reads) input.feed(read, buffer);
  return drain(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::string stream = data.ConsumeRandomLengthString(size);

  // One read against reads split at the provider's cut points.
  Received whole = decode({stream});
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < stream.size();) {
    std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, stream.size() - at);
    reads.push_back(stream.substr(at, length));
    at += length;
    if (data.remaining_bytes() == 0 && at < stream.size())
      reads.push_back(stream.substr(at)), at = stream.size();
  }
  FUZZ_CHECK(decode(reads) == whole);

  if (stream.find('\377') == std::string::npos) {
    Received plain(stream.begin(), stream.end());
    for (int& b : plain) b = static_cast<unsigned char>(b);
    FUZZ_CHECK(whole == plain);
  }

  // The same bytes marked as the driver marks them: 0xFF doubled, a faulty byte after FF 00.
  std::string marked;
  Received expected;
  for (unsigned char c : stream) {
    bool fault = data.remaining_bytes() > 0 && data.ConsumeIntegralInRange(0, 7) == 0;
    if (fault) {
      marked += std::string("\377\0", 2) + static_cast<char>(c);
      expected.push_back(-1);
    } else {
      marked += c == 0xFF ? std::string("\377\377") : std::string(1, static_cast<char>(c));
      expected.push_back(c);
    }
  }
  FUZZ_CHECK(decode({marked}) == expected);
  return 0;
}
