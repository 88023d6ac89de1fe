// What the alarm editor's tests share: a device of one profile with the settings skin and a
// language file of the tests' own texts, the virtual clock, the scheduler of the
// panel's timer, the model in the program folder, and a script of user steps that runs
// inside whichever modal form is showing, one step each time the program has nothing else
// to do.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/ActiveScheduler.h"
#include "base/DateTime.h"
#include "model/AlarmList.h"
#include "model/AppModel.h"
#include "platform/device/Device.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/testing/support/WavFile.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "skin/Control.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/tests/SkinTestSupport.h"
#include "win32/win32.h"
#include "platform/testing/support/Times.h"

namespace alarm_test {

namespace fs = std::filesystem;

// The texts the forms compose; the month text ends with the blank that separates the year.
inline constexpr char kLanguage[] =
    "mitApply Apply\r\nmitCancel Cancel\r\nmitYes Yes\r\nmitNo No\r\nmitYesNo Answer\r\n"
    "periodEveryDay Every day\r\nperiodDayWeek Weekly\r\nperiodDayMonth Monthly\r\nperiodOnce Once\r\n"
    "message_update_alarm_title Change\r\nmessage_update_alarm_text Change the series or %date% only?\r\n"
    "txtAlarmName Wake up\r\nmonth7 July \r\neverydayweek0 Every Monday\r\neverydaymonth7 Every 7th\r\n";

inline constexpr char kSkinPath[] = "\\Program Files\\Bellwick\\settings.skin";
inline constexpr char kLanguagePath[] = "\\Program Files\\Bellwick\\English.lng";

inline os::DateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
  return os::DateTime(platform::testing::system_time(year, month, day, hour, minute));
}

inline std::u16string widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }
inline std::string narrow(std::u16string_view text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

// User steps run one at a time from a hidden window's timer, which the platform serves only
// when no posted message, input or paint waits: each step sees what the step before it
// caused, inside whichever modal loop runs then.
class Script final {
 public:
  explicit Script(platform::testing::VirtualClock& clock) : clock_(clock) {
    window_test::register_class(kClass, &Script::procedure);
    window_ = window_test::make_window(kClass);
    active_ = this;
  }
  ~Script() {
    active_ = nullptr;
    DestroyWindow(window_);
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  Script& then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    if (steps_.size() == 1) arm();
    return *this;
  }
  bool finished() const { return steps_.empty(); }

 private:
  static constexpr char16_t kClass[] = u"AlarmTestScript";

  // The platform's shortest timer.
  static constexpr UINT kStepMilliseconds = 10;

  void arm() {
    SetTimer(window_, 1, kStepMilliseconds, nullptr);
    clock_.advance(kStepMilliseconds);
  }

  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Script* script = active_;
    if (message != WM_TIMER || script == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    KillTimer(window, 1);
    if (script->steps_.empty()) {
      // The program went idle after the last step with a form still running: the test
      // fails instead of waiting for ever.
      if (skinner::Form* form = skinner::Form::current_modal_form()) {
        ADD_FAILURE() << "a form was left open after the script";
        form->close();
        script->arm();
      }
      return 0;
    }
    std::function<void()> step = std::move(script->steps_.front());
    script->steps_.pop_front();
    script->arm();
    step();
    return 0;
  }

  // One script runs at a time.
  static inline Script* active_ = nullptr;
  platform::testing::VirtualClock& clock_;
  HWND window_ = nullptr;
  std::deque<std::function<void()>> steps_;
};

// Dispatches every message waiting for the thread's windows (the panel's timer among them).
inline void pump() {
  MSG message;
  for (int guard = 0; guard < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released.
inline void key(UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
}

// The pen down and up at the middle of the control.
inline void tap(const skinner::Control& control) {
  POINT point{control.position().x + control.size().x / 2, control.position().y + control.size().y / 2};
  ClientToScreen(control.get_form().hwnd(), &point);
  platform::window::input::pen(platform::window::input::Pen::down, point);
  platform::window::input::pen(platform::window::input::Pen::up, point);
}

// Taps the bar button of the innermost modal form whose caption is the text.
inline bool tap_bar(std::u16string_view caption) {
  skinner::Form* form = skinner::Form::current_modal_form();
  if (form == nullptr) return false;
  const HWND bar = platform::shell::testing::menu_bar_of(form->hwnd());
  const auto buttons = platform::shell::testing::bar_buttons(bar);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].text == caption) return platform::shell::testing::press_bar_button(bar, static_cast<int>(i));
  ADD_FAILURE() << "no bar button " << narrow(caption);
  return false;
}

// Waits, serving nothing, for something the audio threads do at their own pace; false when
// it did not happen within the bound.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A device of the preset with the settings skin and the language loaded, the program folder's model,
// audio through the file back end (recording reads state/audio-in.wav), and program starts
// recorded instead of made.
class EditorFixture : public ::testing::Test {
 protected:
  explicit EditorFixture(const std::string& preset) : device_("font = test", preset) {}

  void SetUp() override {
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::record_navigate_back();
    // A popup the test did not expect is dismissed rather than left waiting for a choice.
    platform::shell::testing::set_menu_chooser(platform::shell::testing::dismiss_menus());
    scheduler_.install();
    // The program's own skin, as the build compiled it.
    platform::testing::write_host(device_.host(kSkinPath), platform::testing::read_host(BELLWICK_SETTINGS_SKIN));
    platform::testing::write_host(device_.host(kLanguagePath), kLanguage);
    holder_ = skinner::create_skin_engine();
    skinner::load_skin(*holder_, widen(kSkinPath), widen(kLanguagePath), skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
    ASSERT_TRUE(holder_->store().usable());
    model_ = std::make_unique<AppModel>();
  }
  void TearDown() override {
    model_.reset();
    window_test::drain_queue();
    skinner::destroy_skin_engine(std::move(holder_));
    platform::shell::testing::reset_menu_bars();
    platform::shell::testing::reset_hooks();
  }

  fs::path host(const std::string& name) const { return device_.host("\\Program Files\\Bellwick\\" + name); }
  bool exists(const std::string& name) const { return fs::exists(host(name)); }
  std::string read(const std::string& name) const { return platform::testing::read_host(host(name)); }
  // A file of the program folder, as an alarm's note names it.
  static std::u16string note_path(const std::string& name) { return u"%app_path%/" + widen(name); }
  void write(const std::string& name, const std::string& bytes) const {
    platform::testing::write_host(host(name), bytes);
  }

  skinner::Properties& properties() { return *holder_; }
  AppModel& model() { return *model_; }
  std::string alarms_file() const { return read("alarms.ini"); }
  // The list as alarms.ini holds it now.
  std::vector<Alarm> stored_alarms() const {
    std::vector<Alarm> alarms;
    load_alarms(u"%app_path%/alarms.ini", alarms);
    return alarms;
  }
  // The new-alarm defaults as local.ini holds them now.
  LocalSettings stored_defaults() const { return LocalSettings(); }
  // What the microphone hears: a tone of that length, then silence.
  void hear_tone(double seconds) const {
    platform::testing::write_wav(platform::device::state_dir() / "audio-in.wav", 1, 16, 22050,
                                 platform::testing::tone_samples(static_cast<std::size_t>(seconds * 22050)));
  }
  // A memo path's file in the program folder, by its name.
  fs::path memo_host(const std::u16string& note) const {
    const std::u16string prefix = u"%app_path%/";
    return host(narrow(note.substr(note.starts_with(prefix) ? prefix.size() : 0)));
  }
  bool memo_exists(const std::u16string& note) const { return !note.empty() && fs::exists(memo_host(note)); }
  // Until the memo file holds some encoded audio.
  bool memo_has_audio(const std::u16string& note) const {
    return eventually([&] { return memo_exists(note) && fs::file_size(memo_host(note)) > 0; });
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "file"};
  platform::testing::ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "20"};
  skin_test::Device device_;
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0}};
  CActiveScheduler scheduler_;
  platform::testing::LaunchRecorder launches_{false};
  std::unique_ptr<skinner::Properties> holder_;
  std::unique_ptr<AppModel> model_;
};

}  // namespace alarm_test
