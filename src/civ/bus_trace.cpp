#include "civ/bus_trace.h"

#include <limits>

#include "civ/codes.h"

namespace orvex {

void RequestPairing::giveUpOld(double time, std::vector<Unanswered>& given) {
  std::vector<Waiting> kept;
  for (Waiting& w : waiting_) {
    if (time - w.time > window) {
      given.push_back({std::move(w.request), time - w.time});
    } else {
      kept.push_back(std::move(w));
    }
  }
  waiting_ = std::move(kept);
}

std::vector<RequestPairing::Unanswered> RequestPairing::sent(const CivFrame& request, double time) {
  std::vector<Unanswered> given;
  giveUpOld(time, given);
  std::vector<Waiting> kept;
  for (Waiting& w : waiting_) {
    bool sameCommand = w.request.command() == request.command();
    bool readAfterRead = isReadCommand(w.request.command()) && isReadCommand(request.command());
    bool sameLink = w.request.to == request.to && w.request.from == request.from;
    if (sameLink && (sameCommand || readAfterRead)) {
      given.push_back({std::move(w.request), time - w.time});
    } else {
      kept.push_back(std::move(w));
    }
  }
  waiting_ = std::move(kept);
  waiting_.push_back({request, time});
  return given;
}

std::optional<RequestPairing::Answered> RequestPairing::answered(const CivFrame& answer,
                                                                 double time,
                                                                 std::vector<Unanswered>* givenUp) {
  std::vector<Unanswered> given;
  giveUpOld(time, given);
  if (givenUp) *givenUp = std::move(given);
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (!answers(answer, it->request)) continue;
    Answered a{std::move(it->request), time - it->time};
    waiting_.erase(it);
    return a;
  }
  return std::nullopt;
}

std::vector<RequestPairing::Unanswered> RequestPairing::giveUpReads(double time) {
  std::vector<Unanswered> given;
  giveUpOld(time, given);
  std::vector<Waiting> kept;
  for (Waiting& w : waiting_) {
    if (isReadCommand(w.request.command())) {
      given.push_back({std::move(w.request), time - w.time});
    } else {
      kept.push_back(std::move(w));
    }
  }
  waiting_ = std::move(kept);
  return given;
}

std::vector<RequestPairing::Unanswered> RequestPairing::giveUp(double time) {
  std::vector<Unanswered> given;
  for (Waiting& w : waiting_) given.push_back({std::move(w.request), time - w.time});
  waiting_.clear();
  return given;
}

std::string answerText(const CivFrame& answer, const RequestPairing::Answered& pair,
                       std::uint8_t radio) {
  std::string text = describeFrame(answer, radio);
  if (!isReadCommand(answer.command())) text += " to " + describeFrame(pair.request, radio);
  return text + " in " + traceSeconds(pair.took) + " s";
}

std::string unansweredText(const RequestPairing::Unanswered& request, std::uint8_t radio) {
  return describeFrame(request.request, radio) + ": no reply in " + traceSeconds(request.waited) +
         " s";
}

void CivTraceReader::unanswered(double time,
                                const std::vector<RequestPairing::Unanswered>& requests,
                                std::vector<TraceLine>& out) {
  for (const auto& r : requests) out.push_back({time, "radio", unansweredText(r, radio_)});
}

void CivTraceReader::line(double time, bool sent, const BusPiece& piece,
                          std::vector<TraceLine>& out) {
  std::string what = sent ? "to radio" : "from radio";
  std::string meaning = describePiece(piece, radio_);
  if (piece.kind == PieceKind::Frame) {
    const CivFrame& frame = piece.frame;
    if (sent) {
      lastSent_ = piece.bytes;
      if (expectsAnswer(frame)) unanswered(time, pairing_.sent(frame, time), out);
    } else if (frame.from == controllerAddress) {
      what = "echo";  // the bus gives every station back what it sends
    } else if (isAnswer(frame)) {
      std::vector<RequestPairing::Unanswered> givenUp;
      if (auto pair = pairing_.answered(frame, time, &givenUp))
        meaning = answerText(frame, *pair, radio_);
      unanswered(time, givenUp, out);
    }
  } else if (!sent && piece.bytes.size() >= 4 &&
             static_cast<std::uint8_t>(piece.bytes[3]) == controllerAddress &&
             static_cast<std::uint8_t>(piece.bytes[0]) == framePreamble) {
    what = "echo";  // a cut-off piece of our own frame
  }
  out.push_back({time, what, hexText(piece.bytes) + "  " + meaning});
}

void CivTraceReader::sent(double time, std::string_view bytes, std::vector<TraceLine>& out) {
  for (const BusPiece& p : outgoing_.feed(bytes)) line(time, true, p, out);
}

void CivTraceReader::endOfEcho(std::vector<TraceLine>& out) {
  if (!echoEnd_.empty())
    out.push_back(
        {echoEndSince_, "echo", hexText(echoEnd_) + "  end of our own frame, cut by the reopen"});
  echoEnd_.clear();
  echoRest_.clear();
}

std::string_view CivTraceReader::echoRestIn(double time, std::string_view bytes,
                                            std::vector<TraceLine>& out) {
  std::size_t n = 0;
  while (n < bytes.size() && n < echoRest_.size() && bytes[n] == echoRest_[n]) ++n;
  if (n > 0 && echoEnd_.empty()) echoEndSince_ = time;
  echoEnd_ += bytes.substr(0, n);
  echoRest_.erase(0, n);
  // The whole rest has come, or something else comes in its place.
  if (echoRest_.empty() || n < bytes.size()) endOfEcho(out);
  return bytes.substr(n);
}

void CivTraceReader::received(double time, std::string_view bytes, std::vector<TraceLine>& out) {
  quiet(time, out);
  lastIncoming_ = time;
  if (!echoRest_.empty()) bytes = echoRestIn(time, bytes, out);
  if (bytes.empty()) return;
  // Noise and cut frames carry the time of their first byte; a frame the time it was whole.
  for (const BusPiece& p : incoming_.feed(bytes, time))
    line(p.kind == PieceKind::Frame ? time : p.time, false, p, out);
}

void CivTraceReader::closed(double time, std::vector<TraceLine>& out) {
  if (auto p = outgoing_.finish()) line(time, true, *p, out);
  endOfEcho(out);
  if (auto p = incoming_.finish()) {
    line(p->time, false, *p, out);
    // The close cut the echo of our own frame: its rest comes after the reopen.
    if (p->bytes.size() < lastSent_.size() && lastSent_.compare(0, p->bytes.size(), p->bytes) == 0)
      echoRest_ = lastSent_.substr(p->bytes.size());
  }
}

void CivTraceReader::quiet(double time, std::vector<TraceLine>& out) {
  if (time < quietAt()) return;
  if (!echoEnd_.empty()) endOfEcho(out);
  if (incoming_.strayOpen())
    if (auto p = incoming_.finish()) line(p->time, false, *p, out);
}

double CivTraceReader::quietAt() const {
  if (incoming_.strayOpen() || !echoEnd_.empty()) return lastIncoming_ + quietLine;
  return std::numeric_limits<double>::infinity();
}

void CivTraceReader::idle(double time, std::vector<TraceLine>& out) {
  unanswered(time, pairing_.giveUpReads(time), out);
}

void CivTraceReader::end(double time, std::vector<TraceLine>& out) {
  closed(time, out);
  endOfEcho(out);
  unanswered(time, pairing_.giveUp(time), out);
}

}  // namespace orvex
