#include "platform/linux/tcp_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvex {

namespace {

std::string addressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
    return std::string(text) + ":" + std::to_string(port);
  }
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
  inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
  port = ntohs(in6.sin6_port);
  return "[" + std::string(text) + "]:" + std::to_string(port);
}

class TcpConnection : public StreamConnection {
 public:
  TcpConnection(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {}
  ~TcpConnection() override { ::close(fd_); }

  int descriptor() const override { return fd_; }
  short pollEvents() const override {
    return static_cast<short>((readable_ ? readiness::Readable : 0) |
                              (writable_ ? readiness::Writable : 0));
  }
  void service(short revents) override {
    if (revents != 0) ready();
  }

  long receive(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, size, 0);
      if (n > 0) return n;
      if (n == 0) return kGone;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return kGone;
    }
  }
  long send(std::string_view bytes) override {
    for (;;) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return kGone;
    }
  }
  void wantWritable(bool on) override { writable_ = on; }
  void wantReadable(bool on) override { readable_ = on; }
  std::string peer() const override { return peer_; }

 private:
  int fd_;
  std::string peer_;
  bool readable_ = true;
  bool writable_ = false;
};

class TcpListener : public StreamListener {
 public:
  TcpListener(int fd, std::string address) : fd_(fd), address_(std::move(address)) {}
  ~TcpListener() override { ::close(fd_); }

  int descriptor() const override { return fd_; }
  void service(short revents) override {
    if (revents != 0) ready();
  }

  std::unique_ptr<StreamConnection> accept() override {
    for (;;) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      int fd =
          ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        // A connection reset before it was taken, or no descriptor to spare: nothing now.
        if (errno == ECONNABORTED || errno == EPROTO) continue;
        return nullptr;
      }
      int on = 1;
      // A peer that vanished without closing (a machine switched off, a cable pulled) is found
      // out within about two minutes, and its place freed.
      ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
      int idle = 60, interval = 15, probes = 4;
      ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
      ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
      ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // A small send buffer, so a client that stops reading shows as replies left unsent (and
      // is cut off) rather than megabytes held by the kernel.
      int sendBuffer = 16384;
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
      return std::make_unique<TcpConnection>(fd, addressText(peer));
    }
  }
  std::string address() const override { return address_; }

 private:
  int fd_;
  std::string address_;
};

}  // namespace

std::unique_ptr<StreamListener> TcpNetwork::listen(const std::string& host, int port) {
  sockaddr_storage address{};
  socklen_t length = 0;
  std::string name = host == "localhost" ? "127.0.0.1" : host;
  auto& in = reinterpret_cast<sockaddr_in&>(address);
  auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
  std::string shown =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  if (inet_pton(AF_INET, name.c_str(), &in.sin_addr) == 1) {
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof in;
  } else if (inet_pton(AF_INET6, name.c_str(), &in6.sin6_addr) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
      // An IPv4 address in IPv6 form (::ffff:127.0.0.1): an IPv6-only socket cannot bind it, so
      // it is bound as the IPv4 address it names.
      in_addr v4;
      std::memcpy(&v4, in6.sin6_addr.s6_addr + 12, sizeof v4);
      address = {};
      in.sin_family = AF_INET;
      in.sin_addr = v4;
      in.sin_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof in;
    } else {
      in6.sin6_family = AF_INET6;
      in6.sin6_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof in6;
    }
  } else {
    throw NetworkError(shown + ": not an address (give an address such as 127.0.0.1 or ::1)");
  }
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw NetworkError(shown + ": " + std::strerror(errno));
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
    int error = errno;
    ::close(fd);
    throw NetworkError(shown + ": " + std::strerror(error));
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  return std::make_unique<TcpListener>(fd, addressText(bound));
}

}  // namespace orvex
