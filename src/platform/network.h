#pragma once
// Stream sockets for the program's network server, served at the poll point like every other
// descriptor: a listening socket that hands over new connections, and connections that move
// bytes without ever blocking. Linux has TCP behind it; tests have connections in memory.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/poll_point.h"

namespace orvex {

// Something of the network the poll point sleeps on; its owner is told when it may be ready.
class NetworkSource : public WakeSource {
 public:
  void setReadyHandler(std::function<void()> handler) { ready_ = std::move(handler); }

 protected:
  void ready() {
    if (ready_) ready_();
  }

 private:
  std::function<void()> ready_;
};

// One client's connection. Reads and writes take what they can now and return at once.
class StreamConnection : public NetworkSource {
 public:
  static constexpr long kGone = -1;

  // Up to `size` bytes into `buffer`: the count, 0 when nothing is waiting, kGone when the peer
  // has closed or the connection failed.
  virtual long receive(char* buffer, std::size_t size) = 0;
  // As much of `bytes` as the connection takes now: the count (maybe 0), or kGone.
  virtual long send(std::string_view bytes) = 0;
  // Whether the poll point should wake when the connection can take more bytes.
  virtual void wantWritable(bool on) = 0;
  // Whether to wake for arriving bytes (off while a client's input is held back).
  virtual void wantReadable(bool on) = 0;
  // "127.0.0.1:40312", for messages.
  virtual std::string peer() const = 0;
};

// A listening socket. service() at the poll point says when accept() has something.
class StreamListener : public NetworkSource {
 public:
  // The next waiting connection, or nullptr when there is none.
  virtual std::unique_ptr<StreamConnection> accept() = 0;
  // The address listened on, as "127.0.0.1:4532".
  virtual std::string address() const = 0;
};

struct NetworkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Network {
 public:
  virtual ~Network() = default;
  // Listen on `host` (an address literal or "localhost") and `port`. Raises NetworkError with a
  // message naming the address.
  virtual std::unique_ptr<StreamListener> listen(const std::string& host, int port) = 0;
};

}  // namespace orvex
