#pragma once
// Tones on the machine's sound device through ALSA, with their pitch and length. The device is
// opened without blocking, a moment after start-up (while the title screen waits for its key), so
// the first screen is never held up; the samples go to the device as it takes them, never waiting
// on it. Where no device opens (a server, a remote login, a container) or the device fails later,
// every tone goes to the fallback, the terminal bell.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/poll_point.h"
#include "platform/tone.h"

namespace orvex {

// The playback device as the tone player uses it; ALSA's PCM in the program, a double in tests
// that takes part of what is written or refuses it.
class PcmPlayback {
 public:
  virtual ~PcmPlayback() = default;
  // Opens `device` without blocking and sets it up for mono 16-bit samples at about `rate`;
  // gives the rate and the period (seconds) in force. False when it cannot be used.
  virtual bool open(const std::string& device, unsigned& rate, double& period) = 0;
  // As snd_pcm_writei: the frames taken (0 up to `frames`), or a negative errno.
  virtual long write(const std::int16_t* samples, std::size_t frames) = 0;
  // Starts the device afresh after it ran dry or the machine was suspended.
  virtual bool prepare() = 0;
  virtual void close() = 0;
};

// The machine's ALSA playback device.
std::unique_ptr<PcmPlayback> alsaPlayback();

class AlsaTone : public ToneOutput, public WakeSource {
 public:
  // `device` is an ALSA playback name ("default" reaches PulseAudio and PipeWire too); the open
  // is tried once, at the first poll point `openDelay` seconds on, or at the first tone if sooner.
  AlsaTone(Clock& clock, ToneOutput& fallback, std::string device = "default",
           double openDelay = 0.05, std::unique_ptr<PcmPlayback> playback = alsaPlayback());
  ~AlsaTone() override;
  AlsaTone(const AlsaTone&) = delete;
  AlsaTone& operator=(const AlsaTone&) = delete;

  void play(double hertz, double seconds) override;

  // While samples wait for room on the device, the poll point wakes once a period to pass them
  // on; otherwise this source asks for nothing.
  double nextDeadline() const override;
  void service(short revents) override;

  // True once the device is open and working.
  bool onDevice() const { return open_; }

  static constexpr unsigned kRate = 48000;
  static constexpr std::int16_t kAmplitude = 6000;  // a fifth of full scale: a beep, not a blast

 private:
  void open();
  void feed();
  void giveUp();

  Clock& clock_;
  ToneOutput& fallback_;
  std::string device_;
  double openAt_;
  bool tried_ = false;
  std::unique_ptr<PcmPlayback> playback_;
  bool open_ = false;
  unsigned rate_ = kRate;
  double period_ = 0.05;  // seconds between refills while samples wait
  std::vector<std::int16_t> pending_;
  std::size_t sent_ = 0;
  double refillAt_ = kNoDeadline;
};

}  // namespace orvex
