// What the tests of controls, containers, forms and form windows share: a device of a chosen
// profile with a skin compiled from the test's source, the virtual clock, the shell's
// scripted boxes and gestures; a probe control and a test form that write what reaches
// them into one event log; pumping, injected pen and keys, and window pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "skin/Container.h"
#include "skin/Control.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/tests/SkinTestSupport.h"
#include "win32/win32.h"

namespace form_test {

// "name detail" lines in the order things happened.
using EventLog = std::vector<std::string>;

inline std::string text_of(const liba::Point& point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

inline std::string narrow(std::u16string_view text) {
  std::string result;
  for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

// (x, y, w, h) of a control's current rectangle.
struct Rect {
  int x, y, w, h;
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
  }
};

inline Rect rect_of(const skinner::Control& control) {
  return {control.position().x, control.position().y, control.size().x, control.size().y};
}

// A control that records what reaches it, handles what it is told to, and paints its
// rectangle in its colour when it has one.
class Probe : public skinner::Control {
 public:
  Probe(skinner::Container& container, std::u16string_view name, EventLog* log,
        skinner::Mode mode = skinner::Mode::code)
      : Control(container, name, mode), log_(log) {}

  using Control::check_unsupported_int;
  using Control::check_unsupported_string;
  using Control::set_anchors;
  using Control::set_design_rect;
  using Control::set_tab_order;

  bool handle_keys = false;
  bool handle_chars = false;
  std::uint32_t colour = 0xFFFFFFFF;                         // 0xRRGGBB; none by default
  std::vector<std::pair<liba::Point, liba::Point>> painted;  // the areas it was asked to paint
  int timer_calls = 0;

  void on_focus_gained() override {
    add("focus+");
    Control::on_focus_gained();
  }
  void on_focus_lost() override {
    add("focus-");
    Control::on_focus_lost();
  }
  void set_active(bool active) override { add(active ? "active+" : "active-"); }
  void on_enabled_changed(bool enabled) override { add(enabled ? "enabled+" : "enabled-"); }
  bool paint(skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size) override {
    painted.emplace_back(position, size);
    add("paint");
    if (colour != 0xFFFFFFFF)
      canvas.fill_rect(this->position(), this->size(),
                       skinner::Color{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                      static_cast<std::uint8_t>(colour), 255});
    return true;
  }
  void on_pointer_enter(const liba::Point& p) override { add("enter " + text_of(p)); }
  void on_pointer_move(const liba::Point& p) override { add("move " + text_of(p)); }
  void on_pointer_leave(const liba::Point& p) override { add("leave " + text_of(p)); }
  void on_pointer_down(const liba::Point& p, int flag) override {
    add("down " + text_of(p) + " " + std::to_string(flag));
  }
  void on_pointer_up(const liba::Point& p, int flag) override { add("up " + text_of(p) + " " + std::to_string(flag)); }
  void on_context_down(const liba::Point& p, int flag) override {
    add("context-down " + text_of(p) + " " + std::to_string(flag));
  }
  void on_context_up(const liba::Point& p, int flag) override {
    add("context-up " + text_of(p) + " " + std::to_string(flag));
  }
  void on_second_down(const liba::Point& p, int flag) override {
    add("second-down " + text_of(p) + " " + std::to_string(flag));
  }
  void on_second_up(const liba::Point& p, int flag) override {
    add("second-up " + text_of(p) + " " + std::to_string(flag));
  }
  bool on_char(std::u16string_view text) override {
    add("char " + narrow(text));
    return handle_chars;
  }
  bool on_key_down(int key) override {
    add("key-down " + std::to_string(key));
    return handle_keys;
  }
  bool on_key_up(int key) override {
    add("key-up " + std::to_string(key));
    return handle_keys;
  }
  void on_timer() override {
    ++timer_calls;
    add("timer");
  }

 private:
  void add(const std::string& event) {
    if (log_) log_->push_back(narrow(id()) + " " + event);
  }

  EventLog* log_;
};

// A container of its own, made by code, whose design size the test gives.
class CodeContainer : public skinner::Container {
 public:
  CodeContainer(skinner::Properties& properties, const liba::Point& design_size, skinner::Form* form = nullptr)
      : Container(form, properties, u"", skinner::Mode::code, nullptr) {
    set_design_size(design_size);
    set_rect({0, 0}, design_size);
  }
};

// A form that records the operations a form window drives.
class TestForm : public skinner::Form {
 public:
  TestForm(skinner::Properties& properties, std::u16string_view name, EventLog* log, skinner::Form* owner = nullptr)
      : Form(owner, properties, name), log_(log) {}

  bool allow_close = true;
  // Refuses this many closes first.
  int refuse_closes = 0;
  bool handle_chars = false;
  std::vector<std::u16string> command_lines;
  // The key that makes the form close itself: how a test ends a loop after the input
  // queued before it.
  int closing_key = skinner::key::CALL_END;

  bool on_key_down(int key) override {
    add("form key-down " + std::to_string(key));
    if (key == closing_key) {
      close();
      return true;
    }
    return Form::on_key_down(key);
  }
  bool on_key_up(int key) override {
    add("form key-up " + std::to_string(key));
    return Form::on_key_up(key);
  }
  bool on_char(std::u16string_view text) override {
    add("form char " + narrow(text));
    if (handle_chars) return true;
    return Form::on_char(text);
  }
  bool on_command(const std::u16string& command) override {
    add("form command " + narrow(command));
    return Form::on_command(command);
  }
  void on_other_instance_started(const std::u16string& command_line) override {
    command_lines.push_back(command_line);
    add("form other-instance " + narrow(command_line.substr(0, 40)));
    Form::on_other_instance_started(command_line);
  }
  bool can_close() override {
    add("form can-close");
    if (refuse_closes > 0) {
      --refuse_closes;
      return false;
    }
    return allow_close;
  }
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override {
    add("form click " + (sender ? narrow(sender->id()) : std::string("-")) + " " + text_of(point));
    return true;
  }
  bool on_item_activated(skinner::Control* sender) override {
    add("form activated " + (sender ? narrow(sender->id()) : std::string("-")));
    return true;
  }

 private:
  void add(const std::string& event) {
    if (log_) log_->push_back(event);
  }

  EventLog* log_;
};

// Runs actions on messages of a window, before the window's own handling (which still
// follows): how a test acts from inside a running loop.
class Hook final : public skinner::ControlSubclass {
 public:
  explicit Hook(HWND window) { attach(window); }
  ~Hook() override { detach(); }

  std::map<UINT, std::function<void()>> actions;

  LRESULT window_proc(UINT message, WPARAM, LPARAM, bool&) override {
    const auto at = actions.find(message);
    if (at != actions.end()) at->second();
    return 0;
  }
};

// Private messages the tests post to act inside a loop.
inline constexpr UINT kTestAction = WM_USER + 200;
inline constexpr UINT kTestSecondAction = WM_USER + 201;

// Dispatches until nothing waits (timers only fire when the virtual clock moves).
inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline POINT screen_point(HWND window, const liba::Point& client) {
  POINT point{client.x, client.y};
  ClientToScreen(window, &point);
  return point;
}

// 0xRRGGBB of the window's own surface at a client point.
inline std::uint32_t window_pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Compiles the source, renames property keys in the compiled block (a skin may hold keys the
// compiler refuses: the engine must still cope with them), and writes the archive.
inline void install_skin(const skin_test::Device& device, const std::string& device_path, const std::string& xml,
                         const std::map<std::u16string, std::u16string>& renames = {}) {
  skin_compiler::CompiledSkin skin = skin_test::compile(xml, skin_test::fs::temp_directory_path());
  for (const auto& [from, to] : renames) {
    EXPECT_EQ(from.size(), to.size());
    std::vector<std::uint8_t> pattern, replacement;
    for (char16_t c : from)
      pattern.insert(pattern.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    for (char16_t c : to)
      replacement.insert(replacement.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    auto at = std::search(skin.block.begin(), skin.block.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, skin.block.end()) << narrow(from);
    if (at != skin.block.end()) std::copy(replacement.begin(), replacement.end(), at);
  }
  device.write(device_path, skin_test::archive_of(skin));
}

inline constexpr char16_t kSkinPath[] = u"\\Program Files\\Bellwick\\test.skin";

// A device of the profile with the skin holder, the virtual clock and the shell's scripted
// answers; every form the test made is gone before the holder.
class FormFixture : public ::testing::Test {
 protected:
  explicit FormFixture(const std::string& preset = "pocketpc-240x320", const std::string& extra = "font = test")
      : device_(extra, preset) {}

  void SetUp() override {
    holder_ = skinner::create_skin_engine();
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::answer_gestures(0);
    platform::shell::testing::record_navigate_back();
    pump();
  }
  void TearDown() override {
    // Owned forms go before their owners.
    while (!forms_.empty()) forms_.pop_back();
    // Dispatched, not dropped: the shell's own windows must paint to stop asking.
    pump();
    skinner::destroy_skin_engine(std::move(holder_));
    platform::shell::testing::reset_hooks();
  }

  // Installs the skin and loads it for this device's screen and work area.
  void load_skin(const std::string& xml, const std::map<std::u16string, std::u16string>& renames = {},
                 std::u16string_view language = u"") {
    install_skin(device_, "\\Program Files\\Bellwick\\test.skin", xml, renames);
    skinner::load_skin(*holder_, kSkinPath, language, skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
    ASSERT_TRUE(holder_->store().usable());
  }

  TestForm& form(std::u16string_view name, skinner::Form* owner = nullptr) {
    forms_.push_back(std::make_unique<TestForm>(*holder_, name, &log_, owner));
    return *forms_.back();
  }

  // Injects the closing key, then runs the form's top-level loop over everything queued
  // before it.
  void run_queued_input(TestForm& form) {
    platform::window::input::key(VK_F4, true);
    platform::window::input::key(VK_F4, false);
    window_test::within_seconds(20, [&] { return form.window().run_message_loop(); });
  }

  std::vector<std::string> events_with(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& event : log_)
      if (event.starts_with(prefix)) found.push_back(event);
    return found;
  }

  skin_test::Device device_;
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0}};
  std::unique_ptr<skinner::Properties> holder_;
  EventLog log_;
  std::vector<std::unique_ptr<TestForm>> forms_;
};

}  // namespace form_test
