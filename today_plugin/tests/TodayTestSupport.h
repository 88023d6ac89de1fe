// A device with the item's skin and the program's language files installed, a home screen of
// the test's own (a parent window that paints a watermark and answers the text colour), and
// the item library attached as the home screen loads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/Registry.h"
#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "today_plugin/TodayPlugin.h"
#include "win32/today.h"
#include "win32/win32.h"

namespace today_test {

namespace fs = std::filesystem;

// Exact at the screen's 16 bits.
inline constexpr COLORREF kWatermark = RGB(0x00, 0xFF, 0xFF);
inline constexpr COLORREF kTextColour = RGB(0xFF, 0xFF, 0x00);
inline constexpr char kStatusFile[] = "\\Windows\\marnbellwick.ini";
inline constexpr char kProgramFolder[] = "\\Program Files\\Marn\\Bellwick";

inline std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The home screen's window: the watermark into the item's context, the text colour on request.
inline LRESULT home_screen_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_GETCOLOR) return wParam == TODAYCOLOR_TEXT ? kTextColour : 0;
  if (message == TODAYM_DRAWWATERMARK) {
    const auto* info = reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam);
    const HBRUSH brush = CreateSolidBrush(kWatermark);
    FillRect(info->hdc, &info->rc, brush);
    DeleteObject(brush);
    return 1;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

class TodayFixture : public ::testing::Test {
 protected:
  explicit TodayFixture(const std::string& preset = "pocketpc-240x320") : device_(preset) {}

  void SetUp() override {
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << "font = test\n";
    platform::device::set_root(device_.root());
    write(std::string("\\Windows\\BellwickToday.skin"), file_text(BELLWICK_TODAY_SKIN));
    for (const char* language : {"English.lng", "German.lng"})
      write(std::string(kProgramFolder) + "\\languages\\" + language,
            file_text(fs::path(BELLWICK_SOURCE_DIR) / "data/languages" / language));
    // The clock program only needs to be there: the recorder starts nothing.
    write(std::string(kProgramFolder) + "\\Bellwick.exe", "");
    fs::permissions(device_.host(std::string(kProgramFolder) + "\\Bellwick.exe"), fs::perms::owner_exec,
                    fs::perm_options::add);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = home_screen_procedure;
    window_class.lpszClassName = u"TestHomeScreen";
    RegisterClassW(&window_class);
    home_ =
        CreateWindowExW(0, u"TestHomeScreen", u"Home", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    TodayPlugin::attach(nullptr);
    item_ = initialize_today_item(&record_, home_);
    ASSERT_NE(item_, nullptr);
  }
  void TearDown() override {
    TodayPlugin::detach();
    DestroyWindow(home_);
    UnregisterClassW(u"TestHomeScreen", nullptr);
  }

  void write(const std::string& device_path, const std::string& content) const {
    platform::testing::write_host(device_.host(device_path), content);
  }
  fs::path status_host() const { return device_.host(kStatusFile); }
  void set_language(const std::u16string& setting) const {
    os::registry_write_string(u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", u"Language", setting);
  }

  // The home screen's refresh query with the record as it keeps it.
  LRESULT query() {
    return SendMessageW(item_, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&record_), 0);
  }
  FormMain& form() const { return TodayPlugin::get()->item_window()->form(); }
  std::string text() {
    query();
    return platform::utf16_to_utf8(form().status_frame().text());
  }

  platform::testing::TempDevice device_;
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0}};
  platform::testing::LaunchRecorder launches_{false};
  TODAYLISTITEM record_{};
  HWND home_ = nullptr;
  HWND item_ = nullptr;
};

}  // namespace today_test
