/*
 * Checks how setting changes reach windows. broadcast_setting_change gives WM_SETTINGCHANGE to
 * this thread's top-level windows before it returns, and to another thread's windows only when
 * that thread handles its own queue. Replacing the device profile file makes the profile be read
 * again and announced with SPI_SETWORKAREA. The Recorder keeps each message a procedure saw, with
 * its window and thread, and setting_changes filters that record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

using window_test::Call;
using window_test::Recorder;

class SettingsTest : public window_test::WindowFixture {};

// Only the WM_SETTINGCHANGE calls, in the order they were recorded.
std::vector<Call> setting_changes() {
  std::vector<Call> result;
  for (const Call& call : Recorder::get().calls())
    if (call.message == WM_SETTINGCHANGE) result.push_back(call);
  return result;
}

TEST_F(SettingsTest, a_broadcast_reaches_this_threads_windows_at_once_and_others_on_their_own_thread) {
  HWND here = window(WS_POPUP);
  window(WS_CHILD, here);  // children are not told
  std::promise<HWND> made;
  std::promise<void> go;
  DWORD other_thread = 0;
  std::thread other([&] {
    other_thread = GetCurrentThreadId();
    HWND there = window_test::make_window();
    made.set_value(there);
    // The other thread keeps its window and handles its queue only once the main thread has
    // checked the first delivery, so its message can only arrive through that queue.
    go.get_future().wait();
    window_test::drain_queue();
    DestroyWindow(there);
  });
  HWND there = made.get_future().get();
  // Cleared once both windows exist, so creation messages are not counted.
  Recorder::get().clear();

  platform::window::broadcast_setting_change(SPI_SETSIPINFO);
  std::vector<Call> changes = setting_changes();
  // When the call returns, only this thread's window has been told.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].window, here);
  EXPECT_EQ(changes[0].wParam, SPI_SETSIPINFO);
  EXPECT_EQ(changes[0].lParam, 0);
  EXPECT_EQ(changes[0].thread, GetCurrentThreadId());

  go.set_value();
  other.join();
  changes = setting_changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].window, there);
  EXPECT_EQ(changes[1].wParam, SPI_SETSIPINFO);
  EXPECT_EQ(changes[1].thread, other_thread);
}

std::string platform_seen;

LRESULT settings_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTINGCHANGE) {
    // Reads the profile inside the handler, so the test sees whether it was already read again
    // when the change was announced.
    platform_seen = platform::device::profile().platform_type;
    PostMessageW(window, WM_NULL, 0, 0);  // the waiting GetMessageW returns
  }
  return window_test::recording_procedure(window, message, wParam, lParam);
}

TEST_F(SettingsTest, a_changed_profile_is_read_again_and_announced_on_the_windows_own_thread) {
  window_test::register_class(u"SettingsTestProfile", settings_procedure);
  HWND made = window(WS_POPUP, nullptr, u"settings", u"SettingsTestProfile");
  ASSERT_EQ(platform::device::profile().platform_type, "PocketPC");
  platform_seen.clear();

  // Replaced as the device tool replaces it.
  std::filesystem::path file = device_.root() / "profile.ini";
  {
    // Written under another name and then renamed over profile.ini, so the file is swapped in one
    // step.
    std::ofstream out(device_.root() / "profile.ini.new");
    out << "preset=smartphone-176x220\n";
  }
  std::filesystem::rename(device_.root() / "profile.ini.new", file);

  // Handles messages until a change is recorded; the WM_NULL the handler posts makes the last
  // GetMessageW return after it.
  window_test::within_seconds(10, [&] {
    MSG message;
    while (setting_changes().empty() && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  std::vector<Call> changes = setting_changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].window, made);
  EXPECT_EQ(changes[0].wParam, SPI_SETWORKAREA);
  EXPECT_EQ(changes[0].thread, GetCurrentThreadId());
  EXPECT_EQ(platform_seen, "SmartPhone");
  EXPECT_EQ(platform::device::profile().screen_width, 176);
}

}  // namespace
