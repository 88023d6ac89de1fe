#include "audio/PlayerPCM.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Log.h"
#include "base/Thread.h"
#include "win32/audio.h"
#include "win32/window.h"

namespace {

constexpr UINT kCommandMessage = WM_USER;
constexpr std::uint32_t kPullFrames = 16384;
constexpr int kBufferCount = 6;
constexpr int kBufferMilliseconds = 200;

// 0..1 to a channel word of a wave-out volume.
DWORD volume_word(double volume) { return static_cast<DWORD>(std::clamp(volume, 0.0, 1.0) * 65535.0); }

}  // namespace

class PlayerPCMImpl final : public os::Thread {
 public:
  explicit PlayerPCMImpl(PlayerPCM& owner) : owner_(owner) {
    // Without a thread every request fails at once (its id stays 0) instead of waiting for
    // a queue that will never exist.
    if (!start()) {
      os::Log::get() << "PlayerPCM: no player thread\n";
      ready_.set();
      return;
    }
    set_priority(1);
  }

  // The thread is asked to stop only once its queue exists, so the wake-up is never lost.
  ~PlayerPCMImpl() override {
    ready_.wait();
    request_stop();
    PostThreadMessageW(thread_id_, kCommandMessage, 0, 0);
    join();
  }

  // Requests are made only once the thread's queue exists, so none is lost.
  void wait_ready() { ready_.wait(); }
  bool post_request() { return PostThreadMessageW(thread_id_, kCommandMessage, 0, 0) != FALSE; }

  enum State { kIdle, kPlaying, kDraining };

  // Shared with the caller's thread, under the owner's mutex.
  AudioBlock current_;  // pulled from the source and not yet copied into a buffer
  bool pause_requested_ = false;
  bool play_requested_ = false;
  bool finished_ = true;
  bool restart_requested_ = false;
  std::optional<PlayerFailure> failure_;

 protected:
  void run() override;

 private:
  struct Buffer {
    WAVEHDR header{};  // dwUser is the queued mark: 1 from the write until the device returns it
    std::vector<char> bytes;
  };

  void on_open(HWAVEOUT device);
  void on_done(HWAVEOUT device, WAVEHDR* header);
  void on_close(HWAVEOUT device);
  void on_command();
  void after_return();
  void open_device();
  // The sound cannot be played: it is finished, so whoever waits for it goes on.
  void fail(const PlayerFailure& failure);
  bool refill();
  void begin_drain();
  void close_device();
  void reset();
  bool any_queued() const;

  PlayerPCM& owner_;
  os::Event ready_{true};
  DWORD thread_id_ = 0;  // set before ready_ is signalled

  // The player thread's own state, also under the owner's mutex.
  HWAVEOUT device_ = nullptr;
  std::array<Buffer, kBufferCount> buffers_;
  double volume_ = 1.0;
  int channels_ = 0;
  int bits_ = 0;
  int rate_ = 0;
  std::uint32_t buffer_size_ = 0;
  State state_ = kIdle;
  bool paused_ = false;
};

void PlayerPCMImpl::run() {
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  thread_id_ = GetCurrentThreadId();
  ready_.set();
  while (!stop_requested() && GetMessageW(&message, nullptr, 0, 0) > 0 && !stop_requested()) {
    os::MutexLock lock(owner_.mutex());
    auto device = reinterpret_cast<HWAVEOUT>(message.wParam);
    switch (message.message) {
      case MM_WOM_OPEN:
        on_open(device);
        break;
      case MM_WOM_DONE:
        on_done(device, reinterpret_cast<WAVEHDR*>(message.lParam));
        break;
      case MM_WOM_CLOSE:
        on_close(device);
        break;
      case kCommandMessage:
        on_command();
        break;
      default:
        break;
    }
  }
  os::MutexLock lock(owner_.mutex());
  if (device_) {
    waveOutReset(device_);
    for (Buffer& buffer : buffers_) {
      if (buffer.header.dwUser) waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
      buffer.header.dwUser = 0;
    }
    waveOutClose(device_);
    device_ = nullptr;
  }
}

void PlayerPCMImpl::on_command() {
  if (play_requested_ && restart_requested_) {
    restart_requested_ = false;
    // Nothing pulled before the stop is played after it.
    current_ = AudioBlock();
    // A device still draining is never abandoned: its close (MM_WOM_CLOSE) resets the
    // player, and the reset's command opens the device again.
    if (state_ == kPlaying) begin_drain();
  }
  if (play_requested_ && state_ == kIdle) {
    if (current_.empty()) current_ = owner_.pull(kPullFrames);
    if (!current_.empty())
      open_device();
    else if (!any_queued())
      finished_ = true;
  } else if (!play_requested_ && state_ == kPlaying) {
    begin_drain();
  }
  if (device_ && pause_requested_ && !paused_) {
    waveOutPause(device_);
    paused_ = true;
  } else if (device_ && !pause_requested_ && paused_) {
    waveOutRestart(device_);
    paused_ = false;
  }
}

void PlayerPCMImpl::open_device() {
  if (device_) return;
  WORD align = static_cast<WORD>(current_.channels * current_.bits / 8);
  WAVEFORMATEX format{WAVE_FORMAT_PCM,
                      static_cast<WORD>(current_.channels),
                      static_cast<DWORD>(current_.rate),
                      static_cast<DWORD>(align) * static_cast<DWORD>(current_.rate),
                      align,
                      static_cast<WORD>(current_.bits),
                      0};
  HWAVEOUT device = nullptr;
  MMRESULT result =
      waveOutOpen(&device, WAVE_MAPPER, &format, thread_id_, reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD);
  if (result != MMSYSERR_NOERROR) {
    // The device takes the rates it can play (waveOutOpen answers WAVERR_BADFORMAT for the
    // others), so nothing below is ever sized by a rate it refused.
    os::Log::get() << "PlayerPCM: waveOutOpen failed " << result << " for " << current_.rate << " Hz " << current_.bits
                   << " bits " << current_.channels << " channels\n";
    fail({"waveOutOpen", result, current_.channels, current_.bits, current_.rate});
    return;
  }
  device_ = device;
  channels_ = current_.channels;
  bits_ = current_.bits;
  rate_ = current_.rate;
  state_ = kPlaying;
  paused_ = false;
  // At least a frame a buffer, so that every refill moves on.
  const std::uint64_t frames =
      std::max<std::uint64_t>(static_cast<std::uint64_t>(rate_) * kBufferMilliseconds / 1000, 1);
  const auto size = static_cast<std::uint32_t>(frames * align);
  if (size != buffer_size_) {
    for (Buffer& buffer : buffers_) buffer.bytes.assign(size, 0);
    buffer_size_ = size;
  }
  for (Buffer& buffer : buffers_) buffer.header.dwUser = 0;
}

void PlayerPCMImpl::on_open(HWAVEOUT device) {
  if (device != device_) return;
  DWORD word = volume_word(volume_);
  waveOutSetVolume(device_, word | word << 16);
  after_return();
}

void PlayerPCMImpl::on_done(HWAVEOUT device, WAVEHDR* header) {
  if (device != device_) return;
  auto mine = std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) { return &b.header == header; });
  if (mine == buffers_.end() || !mine->header.dwUser) return;
  mine->header.dwUser = 0;
  waveOutUnprepareHeader(device_, header, sizeof *header);
  after_return();
}

void PlayerPCMImpl::on_close(HWAVEOUT device) {
  if (device != device_ || state_ != kDraining) return;
  reset();
  // A close on the way to playing on (a format change, a play after a stop) is not the
  // end of the sound.
  if (!play_requested_) finished_ = true;
}

// A buffer came back or the device opened.
void PlayerPCMImpl::after_return() {
  if (state_ == kPlaying && (!play_requested_ || restart_requested_)) {
    // A stop arrived before its command: nothing more is pulled from the source.
    on_command();
  } else if (state_ == kPlaying && !refill()) {
    if (play_requested_)
      state_ = kDraining;
    else
      begin_drain();
  }
  if (state_ == kDraining && !any_queued()) close_device();
}

bool PlayerPCMImpl::refill() {
  for (Buffer& buffer : buffers_) {
    if (buffer.header.dwUser) continue;
    std::uint32_t length = 0;
    while (length < buffer_size_) {
      if (current_.empty()) {
        current_ = owner_.pull(kPullFrames);
        if (current_.empty()) break;
      }
      // Data of another format waits for the device to be opened again.
      if (current_.channels != channels_ || current_.bits != bits_ || current_.rate != rate_) break;
      std::uint32_t count = std::min(buffer_size_ - length, current_.size());
      std::memcpy(buffer.bytes.data() + length, current_.bytes(), count);
      length += count;
      current_ = current_.slice(count, current_.size() - count);
    }
    if (length == 0) return false;

    buffer.header = WAVEHDR{};
    buffer.header.lpData = buffer.bytes.data();
    buffer.header.dwBufferLength = length;
    buffer.header.dwUser = 1;
    MMRESULT result = waveOutPrepareHeader(device_, &buffer.header, sizeof buffer.header);
    if (result == MMSYSERR_NOERROR) result = waveOutWrite(device_, &buffer.header, sizeof buffer.header);
    if (result != MMSYSERR_NOERROR) {
      // A device that refuses data ends the sound rather than leaving it unfinished.
      os::Log::get() << "PlayerPCM: waveOutWrite failed " << result << "\n";
      waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
      buffer.header.dwUser = 0;
      fail({"waveOutWrite", result, channels_, bits_, rate_});
      return false;
    }
    if (length < buffer_size_) return false;
  }
  return true;
}

void PlayerPCMImpl::fail(const PlayerFailure& failure) {
  failure_ = failure;
  current_ = AudioBlock();
  play_requested_ = false;
  finished_ = true;
}

// Stops playing: the device returns every queued buffer, and the last return closes it.
void PlayerPCMImpl::begin_drain() {
  state_ = kDraining;
  current_ = AudioBlock();
  if (device_) waveOutReset(device_);
}

void PlayerPCMImpl::close_device() {
  MMRESULT result = waveOutClose(device_);
  if (result == MMSYSERR_NOERROR) return;
  // No MM_WOM_CLOSE will come: the player must not wait for it.
  os::Log::get() << "PlayerPCM: waveOutClose failed " << result << "\n";
  on_close(device_);
}

void PlayerPCMImpl::reset() {
  for (Buffer& buffer : buffers_) {
    if (buffer.header.dwUser && device_) waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
    buffer.header.dwUser = 0;
  }
  state_ = kIdle;
  channels_ = bits_ = rate_ = 0;
  device_ = nullptr;
  paused_ = false;
  PostThreadMessageW(thread_id_, kCommandMessage, 0, 0);
}

bool PlayerPCMImpl::any_queued() const {
  return std::any_of(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.header.dwUser != 0; });
}

PlayerPCM::PlayerPCM() : impl_(std::make_unique<PlayerPCMImpl>(*this)) {}

PlayerPCM::~PlayerPCM() { impl_.reset(); }

bool PlayerPCM::play() {
  impl_->wait_ready();
  {
    os::MutexLock lock(mutex());
    impl_->play_requested_ = true;
    impl_->pause_requested_ = false;
    impl_->finished_ = false;
    impl_->failure_.reset();
  }
  return impl_->post_request();
}

bool PlayerPCM::stop() {
  impl_->wait_ready();
  {
    os::MutexLock lock(mutex());
    impl_->play_requested_ = false;
    impl_->pause_requested_ = false;
    impl_->finished_ = true;
    impl_->restart_requested_ = true;
    impl_->failure_.reset();
  }
  return impl_->post_request();
}

bool PlayerPCM::is_finished() {
  os::MutexLock lock(mutex());
  return impl_->finished_;
}

std::optional<PlayerFailure> PlayerPCM::get_failure() {
  os::MutexLock lock(mutex());
  return impl_->failure_;
}

bool PlayerPCM::is_paused() {
  os::MutexLock lock(mutex());
  return impl_->pause_requested_;
}

void PlayerPCM::on_data(const AudioBlock&) {
  os::fatal_error(u"PlayerPCM::on_data", u"on_data unexpected - player is active object");
}

void PlayerPCM::on_rewind() {
  os::MutexLock lock(mutex());
  impl_->current_ = AudioBlock();
}

void set_output_volume(double volume) {
  if (std::isnan(volume)) return;
  DWORD word = volume_word(volume);
  for (UINT device = 0; device < waveOutGetNumDevs(); ++device)
    waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<std::uintptr_t>(device)), word | word << 16);
}

std::optional<double> get_output_volume() {
  DWORD volume = 0;
  if (waveOutGetVolume(nullptr, &volume) != MMSYSERR_NOERROR) return std::nullopt;
  return (volume & 0xFFFF) / 65535.0;
}
