// What the option forms' tests share: a device of a chosen profile running the settings
// program from "\Program Files\Marn\Bellwick", a small settings skin of the option forms
// compiled from the source below, the model, the clock program's starts recorded, and
// injected keys and pen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/Log.h"
#include "model/AppModel.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/StorageTestHooks.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/testing/support/WavFile.h"
#include "platform/window/Input.h"
#include "skin/Control.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "tools/skin-compiler/SkinCompiler.h"
#include "win32/registry.h"
#include "win32/win32.h"

namespace options_test {

namespace fs = std::filesystem;
namespace input = platform::window::input;

inline constexpr char kSmartphone[] = "smartphone-176x220";
inline constexpr char kSmartphoneBig[] = "smartphone-240x320";
inline constexpr char kPocket[] = "pocketpc-240x320";
inline constexpr char kPocketBig[] = "pocketpc-480x640";

// The option forms as the skin lays them out at the smallest work area; anchors stretch
// them elsewhere.
inline constexpr char kSkin[] = R"(<skin engine="settings" kind="" devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/><size width="480" height="640"/></sizes>
  <fonts><font id="text" size="9" face="Tahoma"/></fonts>
  <form name="FormCalendar">
    <point name="Size" x="176" y="180"/><integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="calendar" class="DateTime">
      <point name="Position" x="0" y="0"/><point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
      <string name="Appearance" value="Calendar"/>
    </control>
  </form>
  <form name="FormPreference">
    <point name="Size" x="176" y="180"/><integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="btnShow" class="CheckBox">
      <point name="Position" x="4" y="4"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="Text" value="btnShow"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="btnTell" class="CheckBox">
      <point name="Position" x="4" y="28"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="Text" value="btnTell"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="ctrlVolume" class="Track">
      <point name="Position" x="4" y="60"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <integer name="Orientation" value="3"/><integer name="TrackSize" value="0"/>
      <integer name="TabOrder" value="3"/>
    </control>
  </form>
  <form name="FormSignal">
    <point name="Size" x="176" y="180"/><integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="listFiles" class="Panel">
      <point name="Position" x="0" y="0"/><point name="Size" x="176" y="130"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="TplFileBrowser"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="btnIndicator" class="CheckBox">
      <point name="Position" x="4" y="134"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="MAX_SIDE"/>
      <string name="Text" value="btnIndicator"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="frmFile" class="Frame">
      <point name="Position" x="4" y="158"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="MAX_SIDE"/>
    </control>
  </form>
  <form name="TplFileBrowser">
    <point name="Size" x="176" y="130"/>
    <control name="lstFiles" class="FileList">
      <point name="Position" x="0" y="0"/><point name="Size" x="176" y="130"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
      <integer name="ItemHeight" value="20"/><integer name="IconWidth" value="20"/>
      <string name="KindScroll" value="KindScrollV"/><integer name="ScrollWidth" value="12"/>
      <integer name="TabOrder" value="1"/>
    </control>
  </form>
  <form name="FormSkin">
    <point name="Size" x="176" y="180"/><integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="cmbSkin" class="DropDown">
      <point name="Position" x="4" y="4"/><point name="Size" x="168" y="22"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="82"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="cmbLanguage" class="DropDown">
      <point name="Position" x="4" y="30"/><point name="Size" x="168" y="22"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="82"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="frmPreview" class="Frame">
      <point name="Position" x="4" y="56"/><point name="Size" x="120" y="100"/>
    </control>
    <control name="lblSkin" class="Frame">
      <point name="Position" x="4" y="160"/><point name="Size" x="168" y="18"/>
      <string name="Text" value="lblSkin"/>
    </control>
    <auto name="lblSkin" class="Auto.Frame"/>
  </form>
  <form name="FormTime">
    <point name="Size" x="176" y="180"/><integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="cmbScript" class="DropDown">
      <point name="Position" x="4" y="4"/><point name="Size" x="120" y="22"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="82"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="btnTest" class="Button">
      <point name="Position" x="128" y="4"/><point name="Size" x="44" y="22"/>
      <string name="AnchorX" value="MAX_SIDE"/><string name="Text" value="btnTest"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="frmTime" class="Frame">
      <point name="Position" x="4" y="30"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
    </control>
    <control name="pnlAnnounce" class="Panel">
      <point name="Position" x="0" y="54"/><point name="Size" x="176" y="100"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="TplAnnounce"/>
      <integer name="TabOrder" value="3"/>
    </control>
  </form>
  <form name="TplAnnounce">
    <point name="Size" x="176" y="100"/>
    <control name="btnAnnounce" class="CheckBox">
      <point name="Position" x="4" y="0"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="Text" value="btnAnnounce"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="cmbPeriodicity" class="DropDown">
      <point name="Position" x="4" y="24"/><point name="Size" x="168" y="22"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="62"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="timeFrom" class="DropDown">
      <point name="Position" x="4" y="50"/><point name="Size" x="80" y="22"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="62"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="3"/>
    </control>
    <control name="timeTo" class="DropDown">
      <point name="Position" x="92" y="50"/><point name="Size" x="80" y="22"/>
      <integer name="ButtonWidth" value="20"/><point name="DropdownSize" x="0" y="62"/>
      <string name="DropdownForm" value="DropList"/><string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboText"/><string name="ListKind" value="KindComboList"/>
      <integer name="TabOrder" value="4"/>
    </control>
    <control name="btnWorkDays" class="CheckBox">
      <point name="Position" x="4" y="76"/><point name="Size" x="168" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="Text" value="btnWorkDays"/><string name="Action" value="BUTTON_NO_MENU"/>
      <integer name="TabOrder" value="5"/>
    </control>
  </form>
  <form name="DropList">
    <point name="Size" x="120" y="82"/>
  </form>
  <kind name="KindComboList" class="List">
    <point name="Position" x="0" y="0"/><point name="Size" x="120" y="82"/>
    <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
    <integer name="ItemHeight" value="20"/>
    <string name="KindScroll" value="KindScrollV"/><integer name="ScrollWidth" value="12"/>
  </kind>
  <kind name="KindComboText" class="Frame"><string name="HAlignment" value="LEFT"/></kind>
  <kind name="KindComboButton" class="Button"/>
  <kind name="KindScrollV" class="ScrollBar">
    <integer name="Vertical" value="1"/>
    <integer name="MinButtonSize" value="12"/><integer name="MaxButtonSize" value="12"/>
    <string name="KindMin" value="KindScrollUp"/><string name="KindMax" value="KindScrollDown"/>
    <string name="KindSpace" value="KindScrollSpace"/><string name="KindTrack" value="KindScrollThumb"/>
  </kind>
  <kind name="KindScrollUp" class="Button"/>
  <kind name="KindScrollDown" class="Button"/>
  <kind name="KindScrollSpace" class="Button"/>
  <kind name="KindScrollThumb" class="Button"/>
</skin>
)";

inline constexpr char kEnglish[] =
    "mitApply Done\r\nmitCancel Cancel\r\nperiod_15 Every 15 minutes\r\nperiod_30 Every 30 minutes\r\n"
    "period_60 Every hour\r\nlblSkin Skin\r\nbtnShow Show pop-up\r\ntxtBuiltInSound Built-in sound\r\n";

inline std::string narrow(std::u16string_view text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

inline bool is_form_window(HWND window) {
  for (const skinner::Form* form : skinner::Form::all_forms())
    if (form->hwnd() == window) return true;
  return false;
}

inline std::u16string widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Dispatches until nothing waits (timers fire only when the virtual clock moves), as a
// form's loop does: on a Pocket PC a form window gets its keys merged with their characters.
inline void pump() {
  MSG message;
  for (int guard = 0; guard < 100000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (skinner::FormImpl::is_smartphone() || !is_form_window(message.hwnd)) continue;
    if (message.message == WM_KEYDOWN) {
      MSG character{};
      WPARAM typed = 0;
      if (PeekMessageW(&character, message.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) typed = character.wParam;
      SendMessageW(message.hwnd, skinner::WM_SKIN_KEY, message.wParam, typed < 32 ? 0 : static_cast<LPARAM>(typed));
    }
  }
}

// Serves the thread's messages until the condition holds (what the player threads do
// meanwhile takes real time); false when it did not within the bound.
inline bool serve_until(const std::function<bool()>& condition,
                        std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A key pressed and released, what it caused dispatched.
inline void press(UINT virtual_key) {
  input::key(virtual_key, true);
  pump();
  input::key(virtual_key, false);
  pump();
}

// Done pressed while the device's storage is full; the storage has room again afterwards.
inline void press_done_on_a_full_device() {
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
  press(VK_F1);
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
}

// The form told, in one box, that the settings were not saved, and stayed open.
inline ::testing::AssertionResult said_not_saved_and_stayed(const skinner::Form& form) {
  const auto boxes = platform::shell::testing::shown_message_boxes();
  if (boxes.size() != 1) return ::testing::AssertionFailure() << boxes.size() << " boxes shown, not one";
  if (boxes[0].caption != u"Settings not saved")
    return ::testing::AssertionFailure() << "the box is not the one that says the settings were not saved";
  if (form.end_requested()) return ::testing::AssertionFailure() << "the form ended";
  return ::testing::AssertionSuccess();
}

// The pen put down and lifted at a point of the form's client area.
inline void tap(const skinner::Form& form, const liba::Point& client) {
  POINT point{client.x, client.y};
  ClientToScreen(form.hwnd(), &point);
  input::pen(input::Pen::down, point);
  pump();
  input::pen(input::Pen::up, point);
  pump();
}

// The middle of the control (its position is in the form's client area).
inline liba::Point middle(const skinner::Control& control) {
  return {control.position().x + control.size().x / 2, control.position().y + control.size().y / 2};
}

inline void tap(const skinner::Form& form, const skinner::Control& control) { tap(form, middle(control)); }

// Runs the action once inside the form's modal loop, once the loop shows the form: how a
// test gives a running form the input of a user. A form still open after the action (a
// failed assertion left it early) is closed, so that the loop ends.
class InsideLoop final : public skinner::ControlSubclass {
 public:
  static constexpr UINT kAct = WM_USER + 210;

  InsideLoop(skinner::Form& form, std::function<void()> action) : form_(form), action_(std::move(action)) {
    attach(form.hwnd());
    PostMessageW(form.hwnd(), kAct, 0, 0);
  }
  ~InsideLoop() override { detach(); }

  LRESULT window_proc(UINT message, WPARAM, LPARAM, bool& call_default) override {
    if (message != kAct) return 0;
    call_default = false;
    if (action_) std::exchange(action_, nullptr)();
    if (!form_.end_requested()) form_.close();
    return 0;
  }

 private:
  skinner::Form& form_;
  std::function<void()> action_;
};

// Runs the action inside the loop that the next `trigger` message of the form's window opens
// (a combo box's drop-down runs its own loop while the key or tap that opened it is being
// handled): the trigger posts a message, which that inner loop serves.
class InsideNextLoop final : public skinner::ControlSubclass {
 public:
  static constexpr UINT kAct = WM_USER + 211;

  InsideNextLoop(skinner::Form& form, UINT trigger, std::function<void()> action)
      : trigger_(trigger), action_(std::move(action)) {
    attach(form.hwnd());
  }
  ~InsideNextLoop() override { detach(); }

  LRESULT window_proc(UINT message, WPARAM, LPARAM, bool& call_default) override {
    if (message == trigger_ && !posted_) {
      posted_ = true;
      PostMessageW(hwnd(), kAct, 0, 0);
    } else if (message == kAct) {
      call_default = false;
      if (action_) std::exchange(action_, nullptr)();
    }
    return 0;
  }
  bool done() const { return !action_; }

 private:
  UINT trigger_;
  bool posted_ = false;
  std::function<void()> action_;
};

// Ends the test binary when the scope has not ended in time: a form that never closes, or a
// sound that never stops, would otherwise hang the whole run.
class Watchdog final {
 public:
  explicit Watchdog(int seconds)
      : thread_([seconds, done = finished_.get_future()] {
          if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
            ADD_FAILURE() << "did not finish within " << seconds << " s";
            std::fflush(nullptr);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    finished_.set_value();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::promise<void> finished_;
  std::thread thread_;
};

inline void run_modal(skinner::Form& form, std::function<void()> action) {
  InsideLoop inside(form, std::move(action));
  form.do_modal();
}

// A device of the profile running the settings program
// "\Program Files\Marn\Bellwick\BellwickSettings.exe" beside the clock program (whose
// starts are recorded, not made), with the option forms' skin and an English language file
// loaded, and the model made on first use.
class OptionsFixture : public ::testing::Test {
 protected:
  explicit OptionsFixture(const std::string& preset = kPocket, bool virtual_clock = true) : device_(preset) {
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << "font = test\n";
    platform::device::set_root(device_.root());
    platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe");
    write("Bellwick.exe", "#!/bin/sh\n");
    fs::permissions(host("Bellwick.exe"), fs::perms::owner_all);
    write("languages/English.lng", kEnglish);
    if (virtual_clock) clock_.emplace(SYSTEMTIME{2024, 3, 6, 13, 9, 30, 0, 0});
  }
  ~OptionsFixture() override {
    set_log(false);
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }

  void SetUp() override {
    scheduler_.emplace();
    scheduler_->install();
    holder_ = skinner::create_skin_engine();
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::record_navigate_back();
    // A popup that nobody answers would wait for the user.
    platform::shell::testing::set_menu_chooser(platform::shell::testing::dismiss_menus());
    if (settings_skin_) {
      fs::copy_file(BELLWICK_SETTINGS_SKIN, host("settings.skin"), fs::copy_options::overwrite_existing);
      fs::copy_file(fs::path(BELLWICK_SOURCE_DIR) / "data" / "languages" / "English.lng", host("languages/English.lng"),
                    fs::copy_options::overwrite_existing);
    } else {
      skin_compiler::CompileResult compiled =
          skin_compiler::compile_skin_text(kSkin, "options.xml", fs::temp_directory_path(), {});
      ASSERT_TRUE(compiled.skin) << compiled.refusal.message();
      const std::vector<std::uint8_t> archive = *skin_compiler::skin_archive(*compiled.skin, "settings");
      write("settings.skin", std::string(archive.begin(), archive.end()));
    }
    skinner::load_skin(*holder_, u"%app_path%/settings.skin", u"%app_path%/languages/English.lng",
                       skinner::FormImpl::get_screen_size(), skinner::FormImpl::get_work_area(false).second);
    ASSERT_TRUE(holder_->store().usable());
    pump();
  }

  void TearDown() override {
    forms_.clear();
    pump();
    model_.reset();
    skinner::destroy_skin_engine(std::move(holder_));
    platform::shell::testing::reset_hooks();
    scheduler_.reset();
  }

  // The file of the program folder; '/' separates folders.
  fs::path host(const std::string& relative) const { return device_.fs() / "Program Files/Marn/Bellwick" / relative; }
  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(host(relative).parent_path());
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream file(host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // A file anywhere on the device ("\My Documents\x.wav").
  void write_device(const std::string& device_path, const std::string& bytes) const {
    fs::create_directories(device_.host(device_path).parent_path());
    std::ofstream(device_.host(device_path), std::ios::binary) << bytes;
  }

  // Made on first use, so that a test may write the settings files first.
  AppModel& model() {
    if (!model_) model_ = std::make_unique<AppModel>();
    return *model_;
  }
  Settings& settings() { return model().get_settings(); }

  // Makes the form (the model first) and brings it to the front as the user sees it.
  template <class FormType, class... Arguments>
  FormType& open(Arguments&&... arguments) {
    model();
    auto made = std::make_unique<FormType>(nullptr, *holder_, std::forward<Arguments>(arguments)...);
    FormType& form = *made;
    forms_.push_back(std::move(made));
    ShowWindow(form.hwnd(), SW_SHOW);
    SetForegroundWindow(form.hwnd());
    pump();
    return form;
  }

  // The command lines the clock program was started with.
  std::vector<std::string> clock_words() const {
    std::vector<std::string> words;
    for (const auto& launch : recorder_.launches()) {
      EXPECT_EQ(launch.program, u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
      words.push_back(narrow(launch.command_line));
    }
    return words;
  }
  static std::vector<std::string> settings_words(std::size_t count) {
    return std::vector<std::string>(count, "settings");
  }

  // The value 'name="value"' of settings.ini as written.
  std::string stored(const std::string& name) const {
    const std::string text = read("settings.ini");
    const std::string key = name + "=\"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return "(none)";
    const std::size_t end = text.find('"', at + key.size());
    return text.substr(at + key.size(), end - at - key.size());
  }

  // Switches the program's log on (a new, empty file) or off.
  static void set_log(bool on) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    const DWORD value = on ? 1 : 0;
    RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    os::Log::get();
  }
  // The program's log after its byte-order mark, as ASCII.
  std::string log_text() const {
    const std::string bytes = read("BellwickSettings.exe.txt");
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
  }

  // A 16-bit mono 22050 Hz tone of that length as WAV bytes.
  static std::string tone(double seconds) {
    const int rate = 22050;
    const std::vector<std::uint8_t> bytes = platform::testing::wav_bytes(
        1, 16, rate, platform::testing::tone_samples(static_cast<std::size_t>(seconds * rate)));
    return std::string(bytes.begin(), bytes.end());
  }

  // How many sounds were opened on the wave-out so far (each writes a file of its own).
  std::size_t sounds_opened() const {
    const fs::path folder = device_.state() / "audio-out";
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  // The program's own settings skin and English language in place of the small ones.
  bool settings_skin_ = false;
  // What is heard goes to files, so that a test can tell what played.
  Watchdog watchdog_{60};
  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "file"};
  platform::testing::ScopedVariable audio_speed_{"BELLWICK_AUDIO_SPEED", "20"};
  platform::testing::TempDevice device_;
  std::optional<platform::testing::VirtualClock> clock_;
  platform::testing::LaunchRecorder recorder_{false};
  // The timers of the forms and the sound queues run on it.
  std::optional<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> holder_;
  std::unique_ptr<AppModel> model_;
  std::vector<std::unique_ptr<skinner::Form>> forms_;
};

}  // namespace options_test
