#include "platform/virtual/memory_network.h"

#include <algorithm>
#include <utility>

namespace orvex {

namespace {

class MemoryConnection : public StreamConnection {
 public:
  MemoryConnection(VirtualClock& clock, std::shared_ptr<MemoryStream> stream)
      : clock_(clock), stream_(std::move(stream)) {}
  ~MemoryConnection() override { stream_->closedByProgram = true; }

  double nextDeadline() const override {
    // Bytes left unread wake the program again at once, as a socket still readable would.
    if (readable_ && !stream_->arrived.empty()) return clock_.now();
    double next = stream_->onTheWay.empty() ? kNoDeadline : stream_->onTheWay.front().at;
    if (stream_->clientClosesAt >= 0 && !closeSeen_) next = std::min(next, stream_->clientClosesAt);
    return next;
  }
  void service(short) override {
    deliver();
    ready();
  }

  long receive(char* buffer, std::size_t size) override {
    deliver();
    MemoryStream& s = *stream_;
    if (s.arrived.empty()) return closing() ? kGone : 0;
    std::size_t n = std::min(size, s.arrived.size());
    std::copy_n(s.arrived.data(), n, buffer);
    s.arrived.erase(0, n);
    return static_cast<long>(n);
  }
  long send(std::string_view bytes) override {
    MemoryStream& s = *stream_;
    if (closing()) return kGone;
    std::size_t room = bytes.size();
    if (!s.reading)
      room = s.answered.size() >= s.unreadLimit ? 0 : s.unreadLimit - s.answered.size();
    std::size_t n = std::min(room, bytes.size());
    s.answered.append(bytes.substr(0, n));
    if (n > 0) s.lastAnswerAt = clock_.now();
    return static_cast<long>(n);
  }
  void wantWritable(bool) override {}
  void wantReadable(bool on) override { readable_ = on; }
  std::string peer() const override { return stream_->peer; }

 private:
  bool closing() const {
    return stream_->clientClosesAt >= 0 && clock_.now() >= stream_->clientClosesAt;
  }
  void deliver() {
    MemoryStream& s = *stream_;
    while (!s.onTheWay.empty() && s.onTheWay.front().at <= clock_.now()) {
      s.arrived += s.onTheWay.front().bytes;
      s.onTheWay.pop_front();
    }
    if (closing()) closeSeen_ = true;
  }

  VirtualClock& clock_;
  std::shared_ptr<MemoryStream> stream_;
  bool closeSeen_ = false;
  bool readable_ = true;
};

class MemoryListener : public StreamListener {
 public:
  MemoryListener(VirtualClock& clock, std::shared_ptr<std::deque<MemoryNetwork::Pending>> pending,
                 std::string address)
      : clock_(clock), pending_(std::move(pending)), address_(std::move(address)) {}

  double nextDeadline() const override {
    return pending_->empty() ? kNoDeadline : pending_->front().at;
  }
  void service(short) override { ready(); }
  std::unique_ptr<StreamConnection> accept() override {
    if (pending_->empty() || pending_->front().at > clock_.now()) return nullptr;
    auto stream = pending_->front().stream;
    pending_->pop_front();
    return std::make_unique<MemoryConnection>(clock_, std::move(stream));
  }
  std::string address() const override { return address_; }

 private:
  VirtualClock& clock_;
  std::shared_ptr<std::deque<MemoryNetwork::Pending>> pending_;
  std::string address_;
};

}  // namespace

void MemoryClient::send(std::string bytes, double at) {
  stream_->onTheWay.push_back({at, std::move(bytes)});
}

std::string MemoryClient::take() { return std::exchange(stream_->answered, {}); }

std::unique_ptr<StreamListener> MemoryNetwork::listen(const std::string& host, int port) {
  listening_ = host + ":" + std::to_string(port);
  return std::make_unique<MemoryListener>(clock_, pending_, listening_);
}

MemoryClient MemoryNetwork::connect(double at) {
  auto stream = std::make_shared<MemoryStream>();
  stream->peer = "127.0.0.1:" + std::to_string(nextPeerPort_++);
  auto place =
      std::find_if(pending_->begin(), pending_->end(), [&](const Pending& p) { return p.at > at; });
  pending_->insert(place, Pending{at, stream});
  return MemoryClient(stream);
}

}  // namespace orvex
