#pragma once
// The program's side of the CI-V bus: the one frame sender, the status request with its two reply
// handlers, the paced wait, and the frequency and mode setters built on them.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "civ/codes.h"
#include "core/services.h"

namespace orvex {

class CivLink {
 public:
  // Becomes the status request of `services`.
  explicit CivLink(Services& services);
  CivLink(const CivLink&) = delete;
  CivLink& operator=(const CivLink&) = delete;

  // FE FE 28 02, command, 0 to 4 data bytes, FD in one write; nothing is read back.
  void sendFrame(std::uint8_t command, std::span<const std::uint8_t> data = {});

  // Read the radio's frequency and mode onto the panel (nothing while status checking is off).
  void requestStatus();

  // Wait on the clock while serving receive events.
  void waitSeconds(double seconds);

  // SetFrequency, then a status refresh unless a loading flag is set. A value that cannot be
  // sent as eight digits is refused with the error tone and no frame.
  void setFrequency(std::string_view kHzText);
  // The same for a frequency in hertz below 100 MHz, straight into its four BCD bytes.
  void setFrequencyHz(std::uint32_t hz);
  // Sets the panel's mode text to the letter's mode and returns its code.
  ModeCode modeFromLetter(char letter);
  // SetMode, then a status refresh unless a loading flag is set.
  void setMode(ModeCode code);

  // Select memory channel n (1 to 26, whole, range-tested by the caller) and show it on the panel.
  // The full form then puts the radio into memory mode and reads its status; while a loading
  // flag is set only the channel frame goes out.
  void selectMemory(int n);

  // Channel 1 on the controller port as start-up opens it, receive event off.
  void openControllerPort();
  // The controller port's receive event number: the setting to the nearest whole number.
  int controllerEventPort() const;

  // Counts for a caller that wants to know how the radio took its frames, read before and after:
  // the frequency and mode replies read whole, and the refusals (FA) among the bytes the reply
  // handlers read. Counting costs no wait on the bus.
  std::uint64_t repliesRead() const { return repliesRead_; }
  std::uint64_t refusalsRead() const { return refusalsRead_; }

  // The receive handlers that requestStatus attaches.
  void frequencyReplyHandler();
  void modeReplyHandler();

  // Where the bytes a reply handler read besides its reply go (the radio's announcements among
  // them), in the order they came; `cut` says the reply began right after them.
  using LeftoverReader = std::function<void(std::string_view bytes, bool cut)>;
  void setLeftoverReader(LeftoverReader reader) { leftover_ = std::move(reader); }

 private:
  enum class Served { NothingWaiting, OtherFrames, Reply };
  // A reply handler's work after it has set its text to "": the wait, the block and its reply
  // given to `take`, the rest of the block left over, the receive event off. Only a reply served
  // detaches the handler.
  Served serveReply(std::string_view header, std::size_t length,
                    const std::function<void(const ReplyScan&)>& take);
  void leave(std::string_view bytes, bool cut);
  void requestStatusOnce();
  // The reply after `header` in `block`, with what is still arriving of it read on into the block.
  ReplyScan readReply(std::string& block, std::string_view header, std::size_t length);
  bool loading() const;
  void sendFrequency(const std::array<std::uint8_t, 4>& data);
  void noteRefusals(std::string_view block);
  // A receive handler as the poll point runs it: one routine that returns to the point it
  // interrupted.
  void serveHandler(void (CivLink::*handler)());

  Services& services_;
  LeftoverReader leftover_;
  std::uint64_t repliesRead_ = 0;
  std::uint64_t refusalsRead_ = 0;
};

}  // namespace orvex
