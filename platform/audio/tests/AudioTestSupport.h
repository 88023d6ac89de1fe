// What the wave-out and wave-in tests share: the calls of each family side by side, a
// fixture with a fresh device and an empty message queue, bounded waits on the thread's
// queue for the messages a device posts, buffers, and PCM formats.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioTestHooks.h"
#include "platform/audio/WaveInTestHooks.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace wave_test {

using Clock = std::chrono::steady_clock;

// Sets an environment variable for the scope.
using platform::testing::ScopedVariable;

// The calls and messages of one family, wave-out or wave-in, where the two agree.
template <class HandleType>
struct Family {
  using Handle = HandleType;
  const char* name;
  MMRESULT (*open)(Handle*, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
  MMRESULT (*close)(Handle);
  MMRESULT (*prepare)(Handle, LPWAVEHDR, UINT);
  MMRESULT (*unprepare)(Handle, LPWAVEHDR, UINT);
  // waveOutWrite, waveInAddBuffer.
  MMRESULT (*queue)(Handle, LPWAVEHDR, UINT);
  MMRESULT (*reset)(Handle);
  // What makes queued buffers come back by themselves: wave-out plays them as they come
  // (waveOutRestart of a device that is not paused changes nothing), wave-in fills them
  // once started.
  MMRESULT (*start)(Handle);
  // The test hook that makes the next opens fail.
  void (*fail_opens)(int count, MMRESULT error, int after);
  UINT opened;
  UINT done;
  UINT closed;
};

inline const Family<HWAVEOUT> kWaveOut{"WaveOut",
                                       waveOutOpen,
                                       waveOutClose,
                                       waveOutPrepareHeader,
                                       waveOutUnprepareHeader,
                                       waveOutWrite,
                                       waveOutReset,
                                       waveOutRestart,
                                       platform::audio::testing::fail_opens,
                                       MM_WOM_OPEN,
                                       MM_WOM_DONE,
                                       MM_WOM_CLOSE};

inline const Family<HWAVEIN> kWaveIn{"WaveIn",
                                     waveInOpen,
                                     waveInClose,
                                     waveInPrepareHeader,
                                     waveInUnprepareHeader,
                                     waveInAddBuffer,
                                     waveInReset,
                                     waveInStart,
                                     platform::audio::testing::fail_input_opens,
                                     MM_WIM_OPEN,
                                     MM_WIM_DATA,
                                     MM_WIM_CLOSE};

// The calling thread's next message, or nothing within the bound (a thread timer ends
// the wait, so the test waits on the queue itself).
inline std::optional<MSG> next_message(DWORD bound_ms) {
  UINT_PTR timer = SetTimer(nullptr, 0, bound_ms, nullptr);
  MSG message{};
  BOOL got = GetMessageW(&message, nullptr, 0, 0);
  KillTimer(nullptr, timer);
  if (got <= 0 || (message.message == WM_TIMER && message.wParam == timer)) return std::nullopt;
  return message;
}

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline WAVEFORMATEX pcm(WORD channels, WORD bits, DWORD rate) {
  WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

inline std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A buffer and its header; kept in a deque so neither moves once queued.
struct Buffer {
  explicit Buffer(std::vector<char> bytes) : data(std::move(bytes)) {
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
  }
  explicit Buffer(const std::vector<std::uint8_t>& bytes) : Buffer(std::vector<char>(bytes.begin(), bytes.end())) {}
  // Filled with a byte no device writes by chance.
  explicit Buffer(std::size_t size) : Buffer(std::vector<char>(size, '\x55')) {}

  std::vector<std::uint8_t> recorded() const {
    return std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(header.dwBytesRecorded));
  }

  std::vector<char> data;
  WAVEHDR header{};
};

// A back end every device test runs on.
struct BackendCase {
  const char* name;
  double speed;          // the pacing the back end follows (4 where BELLWICK_AUDIO_SPEED applies)
  double early_seconds;  // how early a host device may return a buffer
};

// Opens the device for this thread's queue, which receives the open message for it.
template <class Handle>
Handle open_device(const Family<Handle>& family, const WAVEFORMATEX& format) {
  Handle device = nullptr;
  EXPECT_EQ(family.open(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::optional<MSG> opened = next_message(3000);
  EXPECT_TRUE(opened && opened->message == family.opened && opened->wParam == reinterpret_cast<WPARAM>(device));
  return device;
}

// Prepares the buffer and queues it.
template <class Handle>
void queue(const Family<Handle>& family, Handle device, WAVEHDR& header) {
  ASSERT_EQ(family.prepare(device, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(family.queue(device, &header, sizeof header), MMSYSERR_NOERROR);
}

// The next message returns `header` from `device`, done and no longer queued.
template <class Handle>
void expect_returned(const Family<Handle>& family, Handle device, WAVEHDR& header, DWORD bound_ms = 5000) {
  std::optional<MSG> done = next_message(bound_ms);
  ASSERT_TRUE(done) << "no buffer came back";
  EXPECT_EQ(done->message, family.done);
  EXPECT_EQ(done->wParam, reinterpret_cast<WPARAM>(device));
  EXPECT_EQ(done->lParam, reinterpret_cast<LPARAM>(&header)) << "buffers came back out of order";
  EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

// Closes the device: the close message comes for it, and the handle is gone.
template <class Handle>
void close_device(const Family<Handle>& family, Handle device) {
  ASSERT_EQ(family.close(device), MMSYSERR_NOERROR);
  std::optional<MSG> closed = next_message(3000);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->message, family.closed);
  EXPECT_EQ(closed->wParam, reinterpret_cast<WPARAM>(device));
  EXPECT_EQ(family.close(device), MMSYSERR_INVALHANDLE);
}

struct ChildResult {
  int status = -1;  // the exit status; -1 when it did not end in time
  std::string output;
};

// Runs one of the tests' programs with this process's environment, `changes`
// ("NAME=value") taking the place of what they name. The program joins its standard error
// to its output.
inline ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& changes = {}) {
  std::vector<std::string> environment;
  for (const std::string& variable : platform::testing::inherited_environment()) {
    bool changed = false;
    for (const std::string& change : changes)
      changed = changed || variable.starts_with(change.substr(0, change.find('=') + 1));
    if (!changed) environment.push_back(variable);
  }
  environment.insert(environment.end(), changes.begin(), changes.end());
  std::vector<std::string> command{platform::testing::test_program(program)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  platform::testing::ChildProcess child(command, environment);
  ChildResult result;
  std::optional<std::string> output = child.read_to_end();
  int status = 0;
  if (output && child.wait_exit(&status) && WIFEXITED(status)) result = {WEXITSTATUS(status), *output};
  return result;
}

// A fresh device, and this thread's queue made and emptied before each test.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG message;
    // Creates this thread's queue and drops whatever an earlier test left in it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    platform::audio::testing::reset_hooks();
    platform::audio::testing::reset_input_hooks();
  }

  platform::testing::TempDevice device_;
};

}  // namespace wave_test
