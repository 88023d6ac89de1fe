// The clock program as far as the road of one alarm needs it, without a face: installed
// as "\Program Files\Marn\Bellwick\Bellwick.exe" and started with one word.
//   road_clock WORD
// A second start hands its word to the resident instance and ends. The first start loads
// the settings and the alarms (which registers the next start) and stays resident,
// serving handed-over words as the clock's dispatcher does:
//   "alarms"        reload the alarm list
//   "settings"      reload the settings, schedule the next announcement without speaking
//   "AppRunAtTime"  show the missed alarm: the attention sound, the time and the memo as
//                   its flags ask; with none, the announcement schedule
//   "snooze N"      (test only) snooze the alarm on show for N minutes
//   "dismiss"       (test only) dismiss the alarm on show
//   "close"         clear its registrations and end
// Each word served is appended to "road-clock.txt" in the device folder, after its pid on
// the first line. It ends by itself after a minute, so a failed test leaves nothing behind.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/Application.h"
#include "platform/kernel/Utf.h"
#include "scheduling/AnnounceSchedule.h"
#include "scheduling/Document.h"
#include "scheduling/StartRegistration.h"
#include "win32/win32.h"

namespace {

constexpr UINT kHandOver = WM_USER + 34;
constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT kLifetimeMs = 60'000;

class Face final : public AnnounceFace {
 public:
  explicit Face(Document& document) : document_(document) {}
  void say_time_now() override { ::say_time_now(document_); }

 private:
  Document& document_;
};

struct Resident {
  Document* document = nullptr;
  AnnounceSchedule* schedule = nullptr;
  std::vector<std::u16string> handed_over;
};

Resident resident;

void report(const std::string& line) {
  const char* device = std::getenv("BELLWICK_DEVICE");
  if (device == nullptr) return;
  if (FILE* file = std::fopen((std::string(device) + "/road-clock.txt").c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// The pop-up's sounds for the alarm newly on show, one after another on the sound queue.
void show_missed_alarm(Document& document) {
  const int shown = document.get_queue().get_reserved();
  const int missed = document.get_queue().reserve_missed_alarm();
  if (missed != AlarmQueue::kNoAlarm && missed != shown)
    document.play_alarm(document.get_alarms()[static_cast<std::size_t>(missed)]);
}

void deactivate(Document& document, int minutes) {
  document.stop_sound();
  if (minutes < 1)
    document.get_queue().remove_reserved_alarm();
  else
    document.get_queue().hide_to_repeat(minutes);
  // The next missed alarm shows without sound.
  document.get_queue().reserve_missed_alarm();
}

void dispatch(HWND window, const std::u16string& word) {
  Document& document = *resident.document;
  if (word == u"alarms") {
    document.update_alarms();
  } else if (word == u"settings") {
    document.reload_settings();
    resident.schedule->schedule_announcement(true);
  } else if (word == u"AppRunAtTime" || word == u"MyAppRunAtTime") {
    if (document.get_queue().has_missed_alarm() == AlarmQueue::kNoAlarm)
      resident.schedule->schedule_announcement(false);
    else
      show_missed_alarm(document);
  } else if (word.starts_with(u"snooze ")) {
    deactivate(document, std::atoi(platform::utf16_to_utf8(word.substr(7)).c_str()));
  } else if (word == u"dismiss") {
    deactivate(document, 0);
  } else if (word == u"close") {
    run_application_at_wakeup(u"%app_full_name%", false);
    run_application_at_time(u"%app_full_name%", std::nullopt);
    DestroyWindow(window);
  }
  report(platform::utf16_to_utf8(word));
}

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data->dwData != 111) return FALSE;
      std::u16string word(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
      if (word == u"%CommandLineEmpty%") word.clear();
      resident.handed_over.push_back(word);
      PostMessageW(window, kHandOver, 0, 0);
      return TRUE;
    }
    case kHandOver:
      if (!resident.handed_over.empty()) {
        const std::u16string word = resident.handed_over.back();
        resident.handed_over.pop_back();
        dispatch(window, word);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kLifetimeTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string word = argc > 1 ? platform::utf8_to_utf16(argv[1]) : std::u16string();
  os::Application application(nullptr);
  if (application.show_running_instance_open_bracket(word, u"Bellwick")) return 0;
  if (word == u"close") return 0;
  report(std::to_string(getpid()));

  Document document;
  Face face(document);
  AnnounceSchedule schedule(document, face);
  resident.document = &document;
  resident.schedule = &schedule;
  document.reload_settings();
  document.update_alarms();
  schedule.schedule_announcement(false);

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = application.class_name().c_str();
  if (!RegisterClassW(&window_class)) return 4;
  HWND window = CreateWindowExW(0, application.class_name().c_str(), u"Bellwick Clock", WS_POPUP, CW_USEDEFAULT,
                                CW_USEDEFAULT, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return 4;
  SetTimer(window, kLifetimeTimer, kLifetimeMs, nullptr);
  application.release_instance_mutex();
  report("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  document.stop_sound();
  resident.document = nullptr;
  resident.schedule = nullptr;
  return 0;
}
