#pragma once
// The station's other programs share the radio through this server: Hamlib's rigctld protocol on
// a listening socket, served at the poll point with no thread. Reads are answered at once from
// the record of the radio's reports; sets wait for the main loop, which carries them out between
// the operator's commands, and are refused as busy when that takes longer than a client waits.
// Clients that send too much, too fast, or stop reading their replies are cut off.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/rig_protocol.h"
#include "platform/clock.h"
#include "platform/network.h"
#include "platform/poll_point.h"

namespace orvex {

// What the server needs of the program.
struct RigRadio {
  std::function<RigReading()> read;
  // Carry out a set; 0 when done, else a positive error code.
  std::function<int(const RigRequest&)> carryOut;
};

struct RigServerLimits {
  std::size_t mostClients = 8;
  std::size_t mostUnsent = 65536;   // replies a client has not taken
  std::size_t mostHeld = 8192;      // input kept while the client's set waits
  std::size_t readPerWake = 4096;   // taken from one client at one wake
  int mostCommandsPerSecond = 500;  // more is a flood
  // Seconds a set may wait for the main loop before it is refused as busy: Hamlib's network
  // client gives up on a reply after one second, and the set itself takes over half of that.
  double setPatience = 0.25;
};

class RigServer {
 public:
  RigServer(PollPoint& pollPoint, std::unique_ptr<StreamListener> listener, RigRadio radio,
            RigServerLimits limits = {});
  ~RigServer();
  RigServer(const RigServer&) = delete;
  RigServer& operator=(const RigServer&) = delete;

  // For the main loop, after its key poll: carry out the oldest set that waits; true when one
  // ran. One a pass, so a key typed meanwhile is served before the next set.
  bool carryOutPendingSets();
  bool setsWaiting() const { return !waiting_.empty(); }

  std::string address() const { return listener_->address(); }
  std::size_t clients() const { return clients_.size(); }
  // Connections closed so far (cut off, or ended by their clients), for a look from outside.
  long cutOff() const { return cutOff_; }

 private:
  struct Client {
    std::unique_ptr<StreamConnection> connection;
    std::uint64_t id = 0;
    std::string input;
    std::string output;
    std::deque<RigRequest> queued;  // the commands of a line not yet answered
    std::optional<RigRequest> waitingSet;
    double setDeadline = 0;
    double windowStart = 0;
    int commandsInWindow = 0;
    bool gone = false;
    bool ended = false;  // the client has sent its last byte; what it sent is still answered
  };
  // Wakes the poll point when the oldest waiting set has waited long enough.
  class Patience : public WakeSource {
   public:
    explicit Patience(RigServer& server) : server_(server) {}
    double nextDeadline() const override;
    void service(short) override { server_.refuseOverdueSets(); }

   private:
    RigServer& server_;
  };

  void acceptClients();
  void serve(Client& client);
  void answerLines(Client& client);
  // Takes the next complete line into the client's queue; false when there is none (or the
  // client was cut off for it).
  bool takeLine(Client& client);
  void flush(Client& client);
  // Drop a client that has ended once nothing of it is left to do.
  void dropIfDone(Client& client);
  // Closes the client; `why` ("closed", "cut off: ...") goes into the trace.
  void drop(Client& client, std::string_view why);
  // A line about the client in the trace, when the program traces.
  void trace(const Client& client, std::string_view text);
  void refuseOverdueSets();
  void finishSet(Client& client, int error);

  PollPoint& pollPoint_;
  Clock& clock_;
  std::unique_ptr<StreamListener> listener_;
  RigRadio radio_;
  RigServerLimits limits_;
  Patience patience_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::unique_ptr<Client>> letGo_;  // freed once the poll point's sleep is over
  std::deque<Client*> waiting_;                 // clients whose set waits, oldest first
  long cutOff_ = 0;
  std::uint64_t nextId_ = 1;
};

}  // namespace orvex
