#pragma once
// The CI-V reading of the trace: the channel's bytes as frames with their meaning, each answer
// paired with the request it answers and the time the radio took, and every request that got
// none said so.

#include <string>
#include <string_view>
#include <vector>

#include "civ/frame_reading.h"
#include "platform/trace.h"

namespace orvex {

// Requests waiting for their answer, in the order they went out. A radio answers within a
// fraction of a second: an answer `window` after its request still pairs with it; a request
// waiting longer is given up.
class RequestPairing {
 public:
  static constexpr double window = 1.0;
  struct Unanswered {
    CivFrame request;
    double waited;  // from the request to when it was given up
  };
  // A request goes out: earlier ones it makes hopeless (the same command, or a read after a read:
  // the radio answers in order) are given up.
  std::vector<Unanswered> sent(const CivFrame& request, double time);
  // The request `answer` answers and how long after it the answer came; nothing when it answers
  // none of the waiting ones.
  struct Answered {
    CivFrame request;
    double took;
  };
  std::optional<Answered> answered(const CivFrame& answer, double time,
                                   std::vector<Unanswered>* givenUp = nullptr);
  // Every waiting request is given up.
  std::vector<Unanswered> giveUp(double time);
  // The program has stopped waiting: the reads are given up, and commands (whose ok it never
  // waits for) once they have waited the window.
  std::vector<Unanswered> giveUpReads(double time);

 private:
  struct Waiting {
    CivFrame request;
    double time;
  };
  void giveUpOld(double time, std::vector<Unanswered>& given);
  std::vector<Waiting> waiting_;
};

// "reply frequency 14250.5 kHz in 0.133 s", "ok (FB) to set frequency 7040 kHz in 0.09 s".
std::string answerText(const CivFrame& answer, const RequestPairing::Answered& pair,
                       std::uint8_t radio = radioAddress);
// "read mode: no reply in 0.1 s".
std::string unansweredText(const RequestPairing::Unanswered& request,
                           std::uint8_t radio = radioAddress);

class CivTraceReader : public TraceReader {
 public:
  void sent(double time, std::string_view bytes, std::vector<TraceLine>& out) override;
  void received(double time, std::string_view bytes, std::vector<TraceLine>& out) override;
  void closed(double time, std::vector<TraceLine>& out) override;
  void idle(double time, std::vector<TraceLine>& out) override;
  void end(double time, std::vector<TraceLine>& out) override;
  void quiet(double time, std::vector<TraceLine>& out) override;
  double quietAt() const override;

  // Bytes outside any frame are written once the line has been quiet this long.
  static constexpr double quietLine = 0.020;
  // The radio's address, for the frames from and to it (28h unless told).
  void setRadio(std::uint8_t address) { radio_ = address; }

 private:
  void line(double time, bool sent, const BusPiece& piece, std::vector<TraceLine>& out);
  void unanswered(double time, const std::vector<RequestPairing::Unanswered>& requests,
                  std::vector<TraceLine>& out);
  // The rest of our own frame's echo after a reopen cut it, taken from the front of `bytes`.
  std::string_view echoRestIn(double time, std::string_view bytes, std::vector<TraceLine>& out);
  void endOfEcho(std::vector<TraceLine>& out);

  FrameSplitter outgoing_, incoming_;
  RequestPairing pairing_;
  double lastIncoming_ = 0;  // when bytes last came
  std::string lastSent_;     // our last whole frame, whose echo may be on its way
  std::string echoRest_;     // what is still to come of our echo that the port's close cut
  std::string echoEnd_;      // what has come of it since
  double echoEndSince_ = 0;
  std::uint8_t radio_ = radioAddress;
};

}  // namespace orvex
