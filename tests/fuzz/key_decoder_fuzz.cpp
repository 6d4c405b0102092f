// The terminal key decoder: bytes read in one go or split into several reads at the same moment
// give the same keys, and so do reads spread over time as long as no gap reaches the Escape wait.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/linux/key_decoder.h"

namespace {

using namespace orvex;

struct Read {
  std::string bytes;
  double at;
};

std::vector<std::string> keysOf(const std::vector<Read>& reads) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  double last = 0;
  for (const Read& read : reads) {
    decoder.feed(read.bytes, read.at);
    while (auto key = decoder.takeKey()) {
      FUZZ_CHECK(!key->empty());
      keys.push_back(*key);
    }
    last = read.at;
  }
  decoder.flush(last + 1);
  while (auto key = decoder.takeKey()) keys.push_back(*key);
  FUZZ_CHECK(decoder.deadline() > last + 1);  // nothing left unfinished after the flush
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::string stream = data.ConsumeRandomLengthString(size);
  std::vector<std::string> whole = keysOf({{stream, 1.0}});

  std::vector<Read> split, spread;
  double at = 1.0;
  for (std::size_t from = 0; from < stream.size();) {
    std::size_t length = data.remaining_bytes() > 0
                             ? data.ConsumeIntegralInRange<std::size_t>(1, stream.size() - from)
                             : stream.size() - from;
    split.push_back({stream.substr(from, length), 1.0});
    spread.push_back({stream.substr(from, length), at});
    at += data.ConsumeFloatingPointInRange(0.0, KeyDecoder::kEscapeWait * 0.9);
    from += length;
  }
  FUZZ_CHECK(keysOf(split) == whole);
  FUZZ_CHECK(keysOf(spread) == whole);
  return 0;
}
