// The reading of the bus that the trace and the link check share: any bytes split into pieces
// that give the bytes back, a text for every piece, and an encoded frame read back as itself,
// whatever chunks the bytes come in.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "civ/codes.h"
#include "civ/frame_reading.h"
#include "fuzz_check.h"

namespace {

using namespace orvex;

void checkSplit(const std::string& bytes, std::size_t chunk) {
  std::vector<BusPiece> whole = splitBus(bytes);
  std::string joined;
  for (const BusPiece& p : whole) {
    FUZZ_CHECK(!p.bytes.empty());
    FUZZ_CHECK(!describePiece(p).empty());
    if (p.kind == PieceKind::Frame) {
      FUZZ_CHECK(!p.frame.body.empty() && p.frame.body.size() <= maxFrameBody);
      FUZZ_CHECK(static_cast<std::uint8_t>(p.bytes.back()) == frameEnd);
    }
    joined += p.bytes;
  }
  FUZZ_CHECK(joined == bytes);

  // The same bytes in chunks give the same pieces.
  FrameSplitter splitter;
  std::vector<BusPiece> chunked;
  for (std::size_t i = 0; i < bytes.size(); i += chunk)
    for (BusPiece& p : splitter.feed(std::string_view(bytes).substr(i, chunk)))
      chunked.push_back(std::move(p));
  if (auto last = splitter.finish()) chunked.push_back(std::move(*last));
  FUZZ_CHECK(chunked == whole);
}

void checkRoundTrip(const CivFrame& frame) {
  std::optional<std::string> encoded = encodeCivFrame(frame);
  if (!encoded) return;
  std::vector<BusPiece> pieces = splitBus(*encoded);
  FUZZ_CHECK(pieces.size() == 1);
  FUZZ_CHECK(pieces[0].kind == PieceKind::Frame);
  FUZZ_CHECK(pieces[0].frame == frame);
  FUZZ_CHECK(pieces[0].bytes == *encoded);
  FUZZ_CHECK(describeFrame(frame) == describePiece(pieces[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::size_t chunk = in.ConsumeIntegralInRange<std::size_t>(1, 16);
  CivFrame frame;
  frame.to = in.ConsumeIntegral<std::uint8_t>();
  frame.from = in.ConsumeIntegral<std::uint8_t>();
  frame.body = in.ConsumeRandomLengthString(maxFrameBody + 2);
  std::string rest = in.ConsumeRemainingBytesAsString();
  checkRoundTrip(frame);
  checkSplit(rest, chunk);
  // An encoded frame after any bytes still comes out whole once a preamble starts it afresh.
  if (std::optional<std::string> encoded = encodeCivFrame(frame)) {
    std::vector<BusPiece> pieces = splitBus(rest + *encoded);
    FUZZ_CHECK(!pieces.empty() && pieces.back().kind == PieceKind::Frame);
    FUZZ_CHECK(pieces.back().frame == frame);
  }
  return 0;
}
