#include "audio/RecorderPCM.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "base/Log.h"
#include "base/Thread.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

constexpr int kBufferCount = 10;
constexpr int kBufferMilliseconds = 200;
// Buffers looked at per poll; as many as there are, so one poll can take them all.
constexpr int kMostChecks = kBufferCount;

// The device sets the flags on its own thread; what it recorded is visible once WHDR_DONE is.
bool is_done(WAVEHDR& header) {
  return (std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire) & WHDR_DONE) != 0;
}

}  // namespace

class RecorderPCMImpl final : public os::Thread {
 public:
  RecorderPCMImpl(RecorderPCM& owner, std::int32_t channels, std::int32_t rate, std::int32_t bits);
  ~RecorderPCMImpl() override;
  RecorderPCMImpl(const RecorderPCMImpl&) = delete;
  RecorderPCMImpl& operator=(const RecorderPCMImpl&) = delete;

  bool request_start();
  bool pause();
  bool is_stopped();
  bool is_open();
  std::int32_t channels();
  std::int32_t bits();
  std::int32_t rate();

 protected:
  void run() override;

 private:
  enum State { kWaitingForDevice, kReady, kCapturing, kEnded };

  struct Buffer {
    WAVEHDR header{};
    std::vector<char> bytes;
    bool queued = false;  // added to the device and not yet taken back
  };

  // The rest run with mutex_ held.
  void take_messages();
  void begin_capture();
  bool queue(Buffer& buffer);
  // Pushes every buffer the device has returned, in the order they were queued.
  void collect();
  // Stops the device and pushes what it captured, the partly filled buffer included.
  bool stop_device();

  RecorderPCM& owner_;
  const std::int32_t channels_;
  const std::int32_t rate_;
  const std::int32_t bits_;
  std::uint32_t buffer_size_ = 0;
  os::Event ready_{true};
  DWORD thread_id_ = 0;  // set before ready_ is signalled

  os::Mutex mutex_;
  std::array<Buffer, kBufferCount> buffers_;
  HWAVEIN device_ = nullptr;
  int next_ = 0;  // the buffer expected back next
  bool stopped_ = false;
  bool start_requested_ = false;
  State state_ = kWaitingForDevice;
};

RecorderPCMImpl::RecorderPCMImpl(RecorderPCM& owner, std::int32_t channels, std::int32_t rate, std::int32_t bits)
    : owner_(owner), channels_(channels), rate_(rate), bits_(bits) {
  const std::int32_t align = (bits + 7) / 8 * channels;
  const std::int64_t size = std::int64_t{rate} * kBufferMilliseconds / 1000 * align;
  buffer_size_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 0, 0x7FFFFFFF)) & ~1u;
  for (Buffer& buffer : buffers_) buffer.bytes.assign(buffer_size_, 0);

  os::MutexLock lock(mutex_);
  if (!start()) {
    state_ = kEnded;
    os::Log::get() << "recorder bad open!!!!!\n";
    return;
  }
  set_priority(1);
  // The device's open message is posted to the thread's queue: it must exist first.
  ready_.wait();
  const WAVEFORMATEX format{WAVE_FORMAT_PCM,
                            static_cast<WORD>(channels),
                            static_cast<DWORD>(rate),
                            static_cast<DWORD>(align) * static_cast<DWORD>(rate),
                            static_cast<WORD>(align),
                            static_cast<WORD>(bits),
                            0};
  if (waveInOpen(&device_, WAVE_MAPPER, &format, thread_id_, reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD) !=
      MMSYSERR_NOERROR) {
    device_ = nullptr;
    state_ = kEnded;
    os::Log::get() << "recorder bad open!!!!!\n";
  }
}

RecorderPCMImpl::~RecorderPCMImpl() {
  os::Log::get() << "recorder ~RecorderPCMImpl " << GetTickCount() << "\n";
  {
    os::MutexLock lock(mutex_);
    if (device_) {
      // Nothing captured before the end is lost to a sink still linked.
      if (state_ == kCapturing && !stopped_) stop_device();
      state_ = kEnded;
      if (waveInReset(device_) != MMSYSERR_NOERROR) os::Log::get() << "recorder bad reset!!!!!\n";
      for (Buffer& buffer : buffers_) {
        if (buffer.queued) waveInUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
        buffer.queued = false;
      }
      if (waveInClose(device_) != MMSYSERR_NOERROR) os::Log::get() << "recorder bad close!!!!!\n";
      device_ = nullptr;
    }
    state_ = kEnded;
  }
  request_stop();
  join();
}

void RecorderPCMImpl::run() {
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  thread_id_ = GetCurrentThreadId();
  ready_.set();
  while (!stop_requested()) {
    {
      os::MutexLock lock(mutex_);
      take_messages();
      if (state_ == kReady && start_requested_) begin_capture();
      if (state_ == kCapturing) collect();
      if (state_ == kEnded) break;
    }
    Sleep(1);
  }
}

void RecorderPCMImpl::take_messages() {
  // The buffers themselves are polled: MM_WIM_DATA and MM_WIM_CLOSE are only dropped, so
  // that they never pile up in the queue.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != MM_WIM_OPEN || state_ != kWaitingForDevice) continue;
    if (!device_ || message.wParam != reinterpret_cast<WPARAM>(device_)) continue;
    state_ = kReady;
    os::Log::get() << "MM_WIM_OPEN\n";
  }
}

void RecorderPCMImpl::begin_capture() {
  for (Buffer& buffer : buffers_) {
    if (buffer.queued) continue;
    if (queue(buffer)) os::Log::get() << "recorder add " << GetTickCount() << "\n";
  }
  const MMRESULT result = waveInStart(device_);
  // A failed start is not tried again on every poll; a later start asks anew.
  start_requested_ = false;
  stopped_ = result != MMSYSERR_NOERROR;
  if (stopped_) {
    os::Log::get() << "recorder bad start!!!!!\n";
    return;
  }
  state_ = kCapturing;
  os::Log::get() << "recorder good start\n";
}

bool RecorderPCMImpl::queue(Buffer& buffer) {
  buffer.header = WAVEHDR{};
  buffer.header.lpData = buffer.bytes.data();
  buffer.header.dwBufferLength = buffer_size_;
  if (waveInPrepareHeader(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR)
    os::Log::get() << "recorder bad prepare!!!!!\n";
  if (waveInAddBuffer(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR) {
    os::Log::get() << "recorder bad add!!!!!\n";
    return false;
  }
  buffer.queued = true;
  return true;
}

void RecorderPCMImpl::collect() {
  for (int check = 0; check < kMostChecks && device_; ++check) {
    Buffer& buffer = buffers_[next_];
    // A buffer the device refused is not waited for: the others come back without it.
    if (buffer.queued && !is_done(buffer.header)) return;
    next_ = (next_ + 1) % kBufferCount;
    if (!buffer.queued) continue;
    buffer.queued = false;
    if (waveInUnprepareHeader(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR)
      os::Log::get() << "recorder bad unprepare!!!!!\n";
    const std::uint32_t recorded = std::min<std::uint32_t>(buffer.header.dwBytesRecorded, buffer_size_);
    // An empty block would tell the sink that the data ended.
    if (recorded > 0) owner_.push(AudioBlock(liba::ByteBuffer(recorded, buffer.bytes.data()), channels_, bits_, rate_));
    buffer.header.dwBytesRecorded = 0;
    buffer.header.dwUser = 0;
    buffer.header.dwFlags = 0;
    if (state_ != kEnded) queue(buffer);
  }
}

bool RecorderPCMImpl::stop_device() {
  const MMRESULT result = waveInStop(device_);
  if (result != MMSYSERR_NOERROR) os::Log::get() << "recorder bad pause!!!!!\n";
  stopped_ = result == MMSYSERR_NOERROR;
  if (stopped_ && state_ == kCapturing) collect();
  return stopped_;
}

bool RecorderPCMImpl::request_start() {
  os::MutexLock lock(mutex_);
  start_requested_ = true;
  return device_ != nullptr;
}

bool RecorderPCMImpl::pause() {
  os::MutexLock lock(mutex_);
  // A pause before capturing began keeps it from beginning later.
  start_requested_ = false;
  if (!device_) return false;
  if (stopped_) return true;
  return stop_device();
}

bool RecorderPCMImpl::is_stopped() {
  os::MutexLock lock(mutex_);
  return stopped_;
}

bool RecorderPCMImpl::is_open() {
  os::MutexLock lock(mutex_);
  return device_ != nullptr && state_ != kEnded;
}

std::int32_t RecorderPCMImpl::channels() {
  os::MutexLock lock(mutex_);
  return channels_;
}

std::int32_t RecorderPCMImpl::bits() {
  os::MutexLock lock(mutex_);
  return bits_;
}

std::int32_t RecorderPCMImpl::rate() {
  os::MutexLock lock(mutex_);
  return rate_;
}

RecorderPCM::RecorderPCM(std::int32_t channels, std::int32_t rate, std::int32_t bits)
    : impl_(std::make_unique<RecorderPCMImpl>(*this, channels, rate, bits)) {}

RecorderPCM::~RecorderPCM() { impl_.reset(); }

AudioBlock RecorderPCM::get_data(std::uint32_t) {
  os::fatal_error(u"RecorderPCM::get_data", u"get_data unexpected - recorder is active object");
}

bool RecorderPCM::start() { return impl_->request_start(); }

bool RecorderPCM::pause() { return impl_->pause(); }

bool RecorderPCM::is_stopped() { return impl_->is_stopped(); }

bool RecorderPCM::is_open() { return impl_->is_open(); }

std::int32_t RecorderPCM::get_channels() { return impl_->channels(); }

std::int32_t RecorderPCM::get_bits() { return impl_->bits(); }

std::int32_t RecorderPCM::get_rate() { return impl_->rate(); }

std::int32_t RecorderPCM::get_bitrate() { return (get_bits() + 7) / 8 * get_channels() * get_rate() * 8; }
