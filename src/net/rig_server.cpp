#include "net/rig_server.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/escaped_text.h"

namespace orvex {

namespace {
const std::string kTooLong =
    "cut off: a line longer than " + std::to_string(kLongestRigLine) + " bytes";

// The length of a line without its line end: an LF, and a CR before it.
std::size_t lineLength(std::string_view line) {
  return line.ends_with('\r') ? line.size() - 1 : line.size();
}
}  // namespace

RigServer::RigServer(PollPoint& pollPoint, std::unique_ptr<StreamListener> listener, RigRadio radio,
                     RigServerLimits limits)
    : pollPoint_(pollPoint),
      clock_(pollPoint.clock()),
      listener_(std::move(listener)),
      radio_(std::move(radio)),
      limits_(limits),
      patience_(*this) {
  listener_->setReadyHandler([this] { acceptClients(); });
  pollPoint_.addSource(*listener_);
  pollPoint_.addSource(patience_);
}

RigServer::~RigServer() {
  pollPoint_.removeSource(patience_);
  pollPoint_.removeSource(*listener_);
  for (auto& client : clients_) pollPoint_.removeSource(*client->connection);
}

void RigServer::acceptClients() {
  while (std::unique_ptr<StreamConnection> connection = listener_->accept()) {
    // Past the limit a newcomer is closed at once: it costs a descriptor for no longer than this.
    if (clients_.size() >= limits_.mostClients) {
      pollPoint_.trace().note("client", "a client turned away: " +
                                            std::to_string(limits_.mostClients) + " are connected");
      continue;
    }
    auto client = std::make_unique<Client>();
    client->connection = std::move(connection);
    client->id = nextId_++;
    client->windowStart = clock_.now();
    Client* c = client.get();
    c->connection->setReadyHandler([this, c] { serve(*c); });
    pollPoint_.addSource(*c->connection);
    clients_.push_back(std::move(client));
    trace(*c, "connected");
  }
}

void RigServer::trace(const Client& client, std::string_view text) {
  Trace& out = pollPoint_.trace();
  if (!out.on()) return;
  std::string line = "client " + std::to_string(client.id);
  line += text.starts_with(":") ? "" : " ";
  out.note("client", line.append(text));
}

void RigServer::serve(Client& client) {
  if (client.gone) return;
  std::array<char, 4096> buffer;
  std::size_t taken = 0;
  while (!client.ended && taken < limits_.readPerWake) {
    long n = client.connection->receive(buffer.data(),
                                        std::min(buffer.size(), limits_.readPerWake - taken));
    if (n == StreamConnection::kGone) {
      // The lines it sent before its end are answered all the same (a client that only shut
      // its sending side still reads), then it goes.
      client.ended = true;
      client.connection->wantReadable(false);
      break;
    }
    if (n == 0) break;
    client.input.append(buffer.data(), static_cast<std::size_t>(n));
    taken += static_cast<std::size_t>(n);
    if (client.input.size() > limits_.mostHeld)  // a flood while it waits
      return drop(client, "cut off: more than " + std::to_string(limits_.mostHeld) +
                              " bytes sent while a set waited");
  }
  answerLines(client);
  if (!client.gone) flush(client);
  dropIfDone(client);
}

void RigServer::dropIfDone(Client& client) {
  if (!client.gone && client.ended && !client.waitingSet && client.output.empty())
    drop(client, "closed");
}

void RigServer::answerLines(Client& client) {
  while (!client.gone && !client.waitingSet) {
    if (client.queued.empty() && !takeLine(client)) return;
    if (client.queued.empty()) continue;
    RigRequest request = std::move(client.queued.front());
    client.queued.pop_front();
    RigReading reading = radio_.read();
    if (request.action == RigAction::Quit) {
      // Answered like any command, then the client is closed once the answer has gone out.
      client.output += rigReply(request, reading);
      client.input.clear();
      client.queued.clear();
      client.ended = true;
      client.connection->wantReadable(false);
      return;
    }
    if (request.changesRadio() && reading.available) {
      client.waitingSet = std::move(request);
      client.setDeadline = clock_.now() + limits_.setPatience;
      waiting_.push_back(&client);
      return;
    }
    client.output += rigReply(request, reading, request.changesRadio() ? rigerr::TimedOut : 0);
  }
}

bool RigServer::takeLine(Client& client) {
  std::size_t end = client.input.find('\n');
  if (end == std::string::npos) {
    if (lineLength(client.input) > kLongestRigLine) drop(client, kTooLong);
    return false;
  }
  std::string_view whole(client.input.data(), end);
  if (lineLength(whole) > kLongestRigLine) {
    drop(client, kTooLong);
    return false;
  }
  std::string line(whole);
  client.input.erase(0, end + 1);

  if (pollPoint_.trace().on()) {
    std::string_view shown = line;
    if (shown.ends_with('\r')) shown.remove_suffix(1);
    trace(client, ": " + escapedControls(shown));
  }
  std::vector<RigRequest> requests = parseRigLine(line, radio_.read().radio);
  // Each command counts, so that a line of many is no way around the limit; a blank line as one.
  double now = clock_.now();
  if (now - client.windowStart >= 1.0) {
    client.windowStart = now;
    client.commandsInWindow = 0;
  }
  client.commandsInWindow += std::max<int>(1, static_cast<int>(requests.size()));
  if (client.commandsInWindow > limits_.mostCommandsPerSecond) {
    drop(client, "cut off: more than " + std::to_string(limits_.mostCommandsPerSecond) +
                     " commands a second");
    return false;
  }
  for (RigRequest& request : requests) client.queued.push_back(std::move(request));
  return true;
}

void RigServer::flush(Client& client) {
  while (!client.output.empty()) {
    long n = client.connection->send(client.output);
    if (n == StreamConnection::kGone) return drop(client, "gone");
    if (n == 0) break;
    client.output.erase(0, static_cast<std::size_t>(n));
  }
  // A client that does not take its replies is not buffered for.
  if (client.output.size() > limits_.mostUnsent)
    return drop(client, "cut off: its replies were not read");
  client.connection->wantWritable(!client.output.empty());
}

void RigServer::drop(Client& client, std::string_view why) {
  if (client.gone) return;
  client.gone = true;
  // What was answered before the cut still goes out, as far as the socket takes it at once.
  if (!client.output.empty() && why != "gone") client.connection->send(client.output);
  trace(client, why);
  ++cutOff_;
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &client), waiting_.end());
  pollPoint_.removeSource(*client.connection);
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const std::unique_ptr<Client>& c) { return c.get() == &client; });
  if (it == clients_.end()) return;
  // The sleeper may still hold this connection in the list it serves: let it go afterwards.
  if (letGo_.empty()) pollPoint_.afterSleep([this] { letGo_.clear(); });
  letGo_.push_back(std::move(*it));
  clients_.erase(it);
}

void RigServer::finishSet(Client& client, int error) {
  RigRequest request = std::move(*client.waitingSet);
  client.waitingSet.reset();
  client.output += rigReply(request, radio_.read(), error);
  answerLines(client);
  if (!client.gone) flush(client);
  dropIfDone(client);
}

bool RigServer::carryOutPendingSets() {
  if (waiting_.empty()) return false;
  Client* client = waiting_.front();
  waiting_.pop_front();
  const std::uint64_t id = client->id;
  RigRequest request = *client->waitingSet;
  int error = radio_.carryOut(request);
  // The client may have gone (and been let go) while the radio was being set.
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const std::unique_ptr<Client>& c) { return c->id == id; });
  if (it != clients_.end() && (*it)->waitingSet) finishSet(**it, error);
  return true;
}

double RigServer::Patience::nextDeadline() const {
  return server_.waiting_.empty() ? kNoDeadline : server_.waiting_.front()->setDeadline;
}

void RigServer::refuseOverdueSets() {
  double now = clock_.now();
  while (!waiting_.empty() && waiting_.front()->setDeadline <= now) {
    Client* client = waiting_.front();
    waiting_.pop_front();
    finishSet(*client, rigerr::BusBusy);
  }
}

}  // namespace orvex
