#pragma once
// Network clients in memory, on the virtual clock: a test connects a client at a time of its
// choosing, puts lines on the way with the time they arrive, and reads what the program answered.
// A client may stop reading, so that what the program sends piles up as it would in a socket.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/network.h"
#include "platform/virtual/virtual_clock.h"

namespace orvex {

// The two ends' shared state for one connection.
struct MemoryStream {
  struct Chunk {
    double at;
    std::string bytes;
  };
  std::deque<Chunk> onTheWay;  // from the client, not yet arrived
  std::string arrived;         // arrived at the program, not yet read by it
  std::string answered;        // sent by the program, not yet taken by the test
  double lastAnswerAt = -1;    // when the program last sent something; < 0: never
  double clientClosesAt = -1;  // < 0: never
  bool closedByProgram = false;
  bool reading = true;              // the client takes what it is sent
  std::size_t unreadLimit = 65536;  // what piles up in the socket while it does not
  std::string peer;
};

class MemoryClient {
 public:
  explicit MemoryClient(std::shared_ptr<MemoryStream> stream) : stream_(std::move(stream)) {}
  // Bytes from the client that arrive at `at`.
  void send(std::string bytes, double at);
  // Everything the program sent since the last call.
  std::string take();
  void closeAt(double at) { stream_->clientClosesAt = at; }
  void stopReading() { stream_->reading = false; }
  bool closedByProgram() const { return stream_->closedByProgram; }
  const MemoryStream& stream() const { return *stream_; }

 private:
  std::shared_ptr<MemoryStream> stream_;
};

class MemoryNetwork : public Network {
 public:
  explicit MemoryNetwork(VirtualClock& clock) : clock_(clock) {}

  std::unique_ptr<StreamListener> listen(const std::string& host, int port) override;

  // A client that connects at `at` to the listener (there must be one).
  MemoryClient connect(double at);
  // Where the program listens ("127.0.0.1:4532"); "" before it does.
  const std::string& listening() const { return listening_; }

  struct Pending {
    double at;
    std::shared_ptr<MemoryStream> stream;
  };

 private:
  VirtualClock& clock_;
  std::string listening_;
  std::shared_ptr<std::deque<Pending>> pending_ = std::make_shared<std::deque<Pending>>();
  int nextPeerPort_ = 40000;
};

}  // namespace orvex
