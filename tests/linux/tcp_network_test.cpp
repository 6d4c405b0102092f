// The server's listening socket on the loopback: the address forms an operator may give, each
// bound where it names, reachable there, and the one the listener reports.

#include "platform/linux/tcp_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvex {
namespace {

// Whether a plain IPv4 client reaches 127.0.0.1 on the port of "HOST:PORT".
bool reachesOnIpv4Loopback(const std::string& address) {
  int port = std::stoi(address.substr(address.rfind(':') + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  bool reached = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return reached;
}

TEST(TcpListen, AnIpv4AddressWrittenAsIpv6ListensOnThatIpv4Address) {
  for (const char* host : {"127.0.0.1", "localhost", "::ffff:127.0.0.1"}) {
    std::unique_ptr<StreamListener> listener = TcpNetwork().listen(host, 0);
    ASSERT_TRUE(listener) << host;
    EXPECT_TRUE(listener->address().starts_with("127.0.0.1:"))
        << host << ": " << listener->address();
    EXPECT_TRUE(reachesOnIpv4Loopback(listener->address())) << host;
  }
}

TEST(TcpListen, WhatIsNoAddressIsSaidSo) {
  try {
    TcpNetwork().listen("radio.example", 0);
    ADD_FAILURE() << "a host name other than localhost was taken";
  } catch (const NetworkError& e) {
    EXPECT_NE(std::string(e.what()).find("radio.example:0: not an address"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace orvex
