#pragma once
// TCP sockets for the network server: non-blocking, close-on-exec, keep-alive on every client so
// a peer that vanished without a word is found out by the kernel.

#include "platform/network.h"

namespace orvex {

class TcpNetwork : public Network {
 public:
  std::unique_ptr<StreamListener> listen(const std::string& host, int port) override;
};

}  // namespace orvex
