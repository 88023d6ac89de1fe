// What the wave-out and wave-in tests share: a fixture with a fresh device and an empty
// message queue, bounded waits on the thread's queue for the messages a device posts, and
// PCM formats.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace wave_test {

using Clock = std::chrono::steady_clock;

// Sets an environment variable for the scope.
using platform::testing::ScopedVariable;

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

// A back end every device test runs on.
struct BackendCase {
  const char* name;
  double speed;          // the pacing the back end follows (4 where BELLWICK_AUDIO_SPEED applies)
  double early_seconds;  // how early a host device may return a buffer
};

// Opens the device with `open` for this thread's queue, which receives `opened` for it.
template <class Handle, class Open>
Handle open_device(Open open, UINT opened_message, const WAVEFORMATEX& format) {
  Handle device = nullptr;
  EXPECT_EQ(open(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::optional<MSG> opened = next_message(3000);
  EXPECT_TRUE(opened && opened->message == opened_message && opened->wParam == reinterpret_cast<WPARAM>(device));
  return device;
}

// The next message returns `header` from `device`, done and no longer queued.
template <class Handle>
void expect_returned(UINT message, Handle device, WAVEHDR& header, DWORD bound_ms) {
  std::optional<MSG> done = next_message(bound_ms);
  ASSERT_TRUE(done) << "no buffer came back";
  EXPECT_EQ(done->message, message);
  EXPECT_EQ(done->wParam, reinterpret_cast<WPARAM>(device));
  EXPECT_EQ(done->lParam, reinterpret_cast<LPARAM>(&header)) << "buffers came back out of order";
  EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

// Closes the device with `close`: `closed` comes for it, and the handle is gone.
template <class Handle, class Close>
void close_device(Close close, UINT closed_message, Handle device) {
  ASSERT_EQ(close(device), MMSYSERR_NOERROR);
  std::optional<MSG> closed = next_message(3000);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->message, closed_message);
  EXPECT_EQ(closed->wParam, reinterpret_cast<WPARAM>(device));
  EXPECT_EQ(close(device), MMSYSERR_INVALHANDLE);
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

  platform::testing::TempDevice device_;
};

}  // namespace wave_test
