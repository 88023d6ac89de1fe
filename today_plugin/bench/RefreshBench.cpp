// What one refresh query of the home screen costs when neither the language nor the status
// file changed (registry value, named mutex, the file's time stamp), against a bare stat of
// the same file. Run on a temporary headless device with the item's skin installed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Registry.h"
#include "base/Thread.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "today_plugin/TodayPlugin.h"
#include "win32/today.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the skin's bytes reach the device unchanged.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A minimal home screen: the colour request is answered with 0, and every other message, painting
// included, falls to the default procedure.
LRESULT home_screen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_GETCOLOR) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

// One device for all the benchmarks: the skin, the English language file and a status file on the
// device, a home screen, and the item made through the library's entry, as the home screen makes
// it.
struct Device {
  Device() {
    using platform::testing::write_host;
    write_host(device.host("\\Windows\\BellwickToday.skin"), file_text(BELLWICK_TODAY_SKIN));
    write_host(device.host("\\Program Files\\Marn\\Bellwick\\languages\\English.lng"),
               file_text(fs::path(BELLWICK_SOURCE_DIR) / "data/languages/English.lng"));
    write_host(device.host("\\Windows\\marnbellwick.ini"),
               "<Status><Next name=\"Dentist\" time=\"09:30 14 March\"/><Unviewed quantity=\"0\"/></Status>");
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = home_screen;
    window_class.lpszClassName = u"BenchHomeScreen";
    RegisterClassW(&window_class);
    home =
        CreateWindowExW(0, u"BenchHomeScreen", u"Home", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    TodayPlugin::attach(nullptr);
    item = initialize_today_item(&record, home);
    // The first refresh query hands over the height and reads the status file, so every timed
    // query afterwards finds nothing changed.
    SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&record), 0);
  }
  ~Device() {
    // The plugin lets go of the item window while its parent still exists.
    TodayPlugin::detach();
    DestroyWindow(home);
  }

  platform::testing::TempDevice device;
  TODAYLISTITEM record{};
  HWND home = nullptr;
  HWND item = nullptr;
};

// Built on first use and kept for the whole run, so no benchmark times the setup.
Device& device() {
  static Device instance;
  return instance;
}

void refresh_query_unchanged(benchmark::State& state) {
  Device& d = device();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        SendMessageW(d.item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&d.record), 0));
}
BENCHMARK(refresh_query_unchanged);

void stat_of_the_status_file(benchmark::State& state) {
  // The host path behind the device path, so this baseline stats the host file directly rather
  // than going through the device's calls.
  const std::string path = device().device.host("\\Windows\\marnbellwick.ini").string();
  struct stat status {};
  for (auto _ : state) benchmark::DoNotOptimize(stat(path.c_str(), &status));
}
BENCHMARK(stat_of_the_status_file);

// Where the query's time goes.
void language_setting_read(benchmark::State& state) {
  // Called only to build the device, so the read runs against the same device as the query.
  device();
  std::u16string setting;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        os::registry_read_string(u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", u"Language", setting));
}
BENCHMARK(language_setting_read);

void status_mutex_taken_and_released(benchmark::State& state) {
  device();
  for (auto _ : state) {
    // The name the status writer holds while it writes; nobody else holds it here, so this times
    // taking and releasing alone.
    os::NamedMutexLock lock(u"BellwickToday");
    benchmark::DoNotOptimize(lock.held());
  }
}
BENCHMARK(status_mutex_taken_and_released);

void status_file_time_stamp(benchmark::State& state) {
  device();
  for (auto _ : state) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    benchmark::DoNotOptimize(GetFileAttributesExW(u"\\windows\\marnbellwick.ini", GetFileExInfoStandard, &data));
  }
}
BENCHMARK(status_file_time_stamp);

void text_colour_query(benchmark::State& state) {
  // Times the home screen's answer to the text colour request, which this home screen handles with
  // a single comparison.
  Device& d = device();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(d.home, TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
}
BENCHMARK(text_colour_query);

}  // namespace

BENCHMARK_MAIN();
