#pragma once
// What the bytes on the CI-V bus say: a stream split into frames (FE FE to FD), the bytes that
// belong to no whole frame, and a short text for each frame ("set frequency 7040 kHz"). Shared by
// the program's trace and the link check's monitor and decoder; pure functions, no I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/commands.h"
#include "platform/trace.h"

namespace orvex {

// A frame whose body (command and data) is longer than this is taken for noise.
inline constexpr std::size_t maxFrameBody = 32;
// The most bytes outside any frame (noise, a run of jam codes or of preambles) gathered into one
// piece; a longer run is handed on in pieces of this size (a preamble run keeps its last byte for
// the frame that may follow), so a line that never calms down costs no memory.
inline constexpr std::size_t maxStrayPiece = 256;

// The receiver, the sender and the command byte with its data.
struct CivFrame {
  std::uint8_t to = 0;
  std::uint8_t from = 0;
  std::string body;  // command, then data; never empty in a frame read off the bus
  std::uint8_t command() const { return body.empty() ? 0 : static_cast<std::uint8_t>(body[0]); }
  std::string_view data() const { return std::string_view(body).substr(body.empty() ? 0 : 1); }
  bool operator==(const CivFrame&) const = default;
};

enum class PieceKind {
  Frame,      // a whole frame
  Fragment,   // the start of a frame cut short, or bytes outside any frame
  Collision,  // jam codes (FC), or a frame or fragment spoilt by them
};

// A run of bytes as read off the bus; `frame` holds something only for a whole frame.
struct BusPiece {
  PieceKind kind = PieceKind::Fragment;
  std::string bytes;
  CivFrame frame;
  double time = 0;     // when its first byte arrived
  double endTime = 0;  // when its last byte arrived
  bool operator==(const BusPiece&) const = default;
};

// Bytes read off the line together, with the time they were read.
struct Arrival {
  double time = 0;
  std::string bytes;
};

// FE FE, to, from, body, FD. Nothing when the frame cannot travel whole: an empty or too long
// body, or a byte that would end, restart or jam it (FD, FE; FC as an address or command).
std::optional<std::string> encodeCivFrame(const CivFrame& frame);

// The frame of a command from the controller to a station (the radio unless told).
CivFrame commandFrame(std::uint8_t command, std::string_view data = {},
                      std::uint8_t to = radioAddress);
// Its bytes on the bus. A frame that cannot travel whole is a fault of the caller's:
// std::invalid_argument.
std::string commandBytes(std::uint8_t command, std::string_view data = {},
                         std::uint8_t to = radioAddress);

// Splits bytes as they arrive, in any chunks. Every byte fed ends up in exactly one piece.
class FrameSplitter {
 public:
  // The pieces completed by these bytes, in order; `time` is when they arrived.
  std::vector<BusPiece> feed(std::string_view bytes, double time = 0);
  // What is still open (the port closed, the input ended): a fragment, or a run of jam codes.
  std::optional<BusPiece> finish();
  bool open() const { return !pending_.empty(); }
  // A run of jam codes is open: it ends with the next byte that is none, or a quiet line.
  bool jamOpen() const { return state_ == State::Jam; }
  // Bytes outside any frame (noise, jam codes) are open; no frame has begun.
  bool strayOpen() const { return open() && (state_ == State::Outside || state_ == State::Jam); }

 private:
  enum class State { Outside, OnePreamble, Preamble, Body, Jam };
  void add(std::uint8_t byte, double time, std::vector<BusPiece>& out);
  void push(char c, double time);
  void close(std::vector<BusPiece>& out);
  void closeFrame(std::vector<BusPiece>& out);

  State state_ = State::Outside;
  std::string pending_;
  std::size_t bodyStart_ = 0;
  double firstTime_ = 0, lastTime_ = 0;  // of the first and last byte in pending_
};

// The whole of `bytes`, split; the tail left open is the last piece.
std::vector<BusPiece> splitBus(std::string_view bytes);
// The same for bytes as they arrived, each piece with its times.
std::vector<BusPiece> splitBus(const std::vector<Arrival>& arrivals);

// "28h": an address as the trace and the link check print it.
std::string addressText(std::uint8_t address);

// The bytes of a hex text; nothing when it holds anything but pairs of hex digits and blanks.
std::optional<std::string> bytesOfHex(std::string_view text);

// "7040", "14250.5": the kHz of BCD frequency data (4 or 5 bytes); nothing when it is not BCD.
std::optional<std::string> kHzOfBcd(std::string_view data);

// What a frame says: "read mode", "set frequency 7040 kHz", "reply frequency 14250.5 kHz",
// "ok (FB)", "refused (FA)", "transceive frequency 7074 kHz"; a sender other than the program
// and the radio is named ahead ("from another address 04h: read frequency").
std::string describeFrame(const CivFrame& frame, std::uint8_t radio = radioAddress);
// The kind of frame without its values, for counting: "set frequency", "reply mode", "ok (FB)".
std::string frameName(const CivFrame& frame, std::uint8_t radio = radioAddress);
// The same for any piece: "fragment", "collision (FC)" or the frame's text.
std::string describePiece(const BusPiece& piece, std::uint8_t radio = radioAddress);

// A request of the program and the answer that goes with it.
bool isReadCommand(std::uint8_t command);
// A reply to a read, ok or refused.
bool isAnswer(const CivFrame& frame);
// A request, which the station it is for answers: neither an answer nor a frame for everyone.
bool expectsAnswer(const CivFrame& frame);
// An answer from the radio to `request`: the reply to a read, ok to a command, refused to either.
bool answers(const CivFrame& answer, const CivFrame& request);

}  // namespace orvex
