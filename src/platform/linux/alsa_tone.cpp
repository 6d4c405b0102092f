#include "platform/linux/alsa_tone.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <utility>

#include "platform/linux/square_wave.h"

namespace orvex {

namespace {

// alsa-lib reports its failures on standard error, which is the operator's screen here; a device
// that does not open is told by falling back to the bell instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned kBufferMicroseconds = 500000;  // room for the longest tone of the program
constexpr unsigned kPeriodMicroseconds = 50000;

// Sets up `pcm` for mono 16-bit samples at about `rate`, starting at the first sample written
// and stopping when it runs dry, with silence behind the last sample. Returns the rate and
// period in force, or false.
bool configure(snd_pcm_t* pcm, unsigned& rate, double& period) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned bufferTime = kBufferMicroseconds, periodTime = kPeriodMicroseconds;
  int dir = 0;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &dir) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, &dir) < 0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, &dir) < 0 ||
      snd_pcm_hw_params(pcm, hw) < 0)
    return false;
  snd_pcm_uframes_t periodFrames = 0;
  if (snd_pcm_hw_params_get_period_size(hw, &periodFrames, &dir) < 0 || rate == 0) return false;
  period = static_cast<double>(periodFrames) / rate;

  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_uframes_t boundary = 0;
  if (snd_pcm_sw_params_current(pcm, sw) < 0 || snd_pcm_sw_params_get_boundary(sw, &boundary) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) < 0 ||
      snd_pcm_sw_params_set_avail_min(pcm, sw, periodFrames) < 0 ||
      snd_pcm_sw_params_set_silence_threshold(pcm, sw, 0) < 0 ||
      snd_pcm_sw_params_set_silence_size(pcm, sw, boundary) < 0 || snd_pcm_sw_params(pcm, sw) < 0)
    return false;
  return snd_pcm_prepare(pcm) == 0;
}

class AlsaPlayback : public PcmPlayback {
 public:
  ~AlsaPlayback() override { close(); }
  bool open(const std::string& device, unsigned& rate, double& period) override {
    snd_lib_error_set_handler(quietAlsa);
    if (snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (configure(pcm_, rate, period)) return true;
    close();
    return false;
  }
  long write(const std::int16_t* samples, std::size_t frames) override {
    return snd_pcm_writei(pcm_, samples, frames);
  }
  bool prepare() override { return snd_pcm_prepare(pcm_) == 0; }
  void close() override {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::unique_ptr<PcmPlayback> alsaPlayback() { return std::make_unique<AlsaPlayback>(); }

AlsaTone::AlsaTone(Clock& clock, ToneOutput& fallback, std::string device, double openDelay,
                   std::unique_ptr<PcmPlayback> playback)
    : clock_(clock),
      fallback_(fallback),
      device_(std::move(device)),
      openAt_(clock.now() + openDelay),
      playback_(std::move(playback)) {}

AlsaTone::~AlsaTone() {
  if (open_) playback_->close();
}

void AlsaTone::open() {
  tried_ = true;
  open_ = playback_->open(device_, rate_, period_);
}

void AlsaTone::giveUp() {
  if (open_) playback_->close();
  open_ = false;
  pending_.clear();
  sent_ = 0;
  refillAt_ = kNoDeadline;
}

void AlsaTone::play(double hertz, double seconds) {
  if (!tried_) open();
  if (!open_) {
    fallback_.play(hertz, seconds);
    return;
  }
  // A tone that comes while the last one is still on its way follows it on the device.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent_));
  sent_ = 0;
  const std::vector<std::int16_t> samples = squareWave(hertz, seconds, rate_, kAmplitude);
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  feed();
  if (!open_) fallback_.play(hertz, seconds);
}

void AlsaTone::feed() {
  int restarts = 0;
  while (sent_ < pending_.size()) {
    const long written = playback_->write(pending_.data() + sent_, pending_.size() - sent_);
    if (written > 0) {
      sent_ += static_cast<std::size_t>(written);
    } else if (written == -EAGAIN || written == 0) {
      break;  // the device is full: the rest goes at the next refill
    } else if (written == -EPIPE || written == -ESTRPIPE) {
      // The last tone ran dry (the normal end of every tone) or the machine was suspended:
      // start the device afresh.
      if (++restarts > 2 || !playback_->prepare()) return giveUp();
    } else {
      return giveUp();
    }
  }
  if (sent_ == pending_.size()) {
    pending_.clear();
    sent_ = 0;
    refillAt_ = kNoDeadline;
  } else {
    refillAt_ = clock_.now() + period_;
  }
}

double AlsaTone::nextDeadline() const { return tried_ ? refillAt_ : openAt_; }

void AlsaTone::service(short) {
  const double now = clock_.now();
  if (!tried_) {
    if (now >= openAt_) open();
    return;
  }
  if (open_ && now >= refillAt_) feed();
}

}  // namespace orvex
