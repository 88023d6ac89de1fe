// What the form and control tests share: a fresh device with a clock skin compiled from
// forms the test writes and a holder loaded from it, a control that records what reaches
// it and draws a filled rectangle, and a listener that records the events that rise to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clock_ui/Container.h"
#include "clock_ui/Control.h"
#include "clock_ui/Listener.h"
#include "clock_ui/Properties.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/ScreenMetrics.h"
#include "clock_ui/tests/ClockSkinSupport.h"

namespace form_test {

inline constexpr char16_t kSkinPath[] = u"\\Skins\\clock\\clock.skin";
inline constexpr char kSkinDevicePath[] = "\\Skins\\clock\\clock.skin";

// ASCII only, which is all the tests' ids use.
inline std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

inline std::string id_of(const skinner::Control* control) { return control ? narrow(control->id()) : "none"; }

// One line per event, in arrival order: "<id> <event> [details]".
using Journal = std::vector<std::string>;

// A control that draws its rectangle in one colour (red in the low byte) and writes every
// event that reaches it to the journal. It answers characters and keys with `handles`.
class ProbeControl : public skinner::Control {
 public:
  ProbeControl(skinner::Container& container, std::u16string_view name, Journal& journal,
               skinner::Mode kind = skinner::Mode::named, std::uint32_t colour = 0x0000FF)
      : Control(container, name, kind), journal_(journal), colour_(colour) {}

  bool handles = true;

  void on_focus_gained() override { note("focus-gained"); }
  void on_focus_lost() override { note("focus-lost"); }
  void on_visibility_changed(bool visible) override { note(visible ? "shown" : "hidden"); }
  void on_enabled_changed(bool enabled) override { note(enabled ? "enabled" : "disabled"); }
  void draw(skinner::RenderSurface& target, POINT position) override {
    skinner::fill_rect(target, position, {size().x, size().y}, colour_);
  }
  void on_pen_enter(const skinner::PenEvent& event) override { note("enter", event); }
  void on_pen_leave(const skinner::PenEvent& event) override { note("leave", event); }
  void on_pen_move(const skinner::PenEvent& event) override { note("move", event); }
  void on_pen_down(const skinner::PenEvent& event) override { note("down", event); }
  void on_pen_up(const skinner::PenEvent& event) override {
    note("up", event, is_enabled() ? " enabled" : " disabled");
  }
  void on_pen_other(const skinner::PenEvent& event) override { note("other", event); }
  bool on_char(std::u16string_view text) override {
    note("char " + narrow(text));
    return handles;
  }
  bool on_key_down(int engine_key) override {
    note("key-down " + std::to_string(engine_key));
    return handles;
  }
  bool on_key_up(int engine_key) override {
    note("key-up " + std::to_string(engine_key));
    return handles;
  }

 private:
  void note(const std::string& event) { journal_.push_back(narrow(id()) + " " + event); }
  void note(const std::string& event, const skinner::PenEvent& pen, const std::string& extra = {}) {
    note(event + " " + std::to_string(pen.x) + " " + std::to_string(pen.y) + " " + std::to_string(pen.button) + extra);
  }

  Journal& journal_;
  std::uint32_t colour_;
};

// Writes "click <sender> x y", "state <sender>", "focus <sender>" and "notify<n> <sender>
// value" for what reaches it.
class RecordingListener final : public skinner::Listener {
 public:
  explicit RecordingListener(Journal& journal) : journal_(journal) {}

  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override {
    journal_.push_back("click " + id_of(sender) + " " + std::to_string(point.x) + " " + std::to_string(point.y));
    return true;
  }
  bool on_notify_1(skinner::Control* sender, std::intptr_t value) override {
    journal_.push_back("notify1 " + id_of(sender) + " " + std::to_string(value));
    return true;
  }
  bool on_state_changed(skinner::Control* sender) override {
    journal_.push_back("state " + id_of(sender));
    return true;
  }
  bool on_focus_changed(skinner::Control* sender) override {
    journal_.push_back("focus " + id_of(sender));
    return true;
  }

 private:
  Journal& journal_;
};

// A device whose clock skin holds the forms the test writes, and a holder loaded from it.
// Containers made by a test must go before the fixture (the holder outlives them).
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    art_ = device_.host("\\art");
    clock_test::write_png(art_ / "tile.png", 4, 4, [](int, int) -> clock_test::Rgba { return {0, 255, 0, 255}; });
  }

  // Compiles a skin of the forms and kinds (with the picture "tile") and loads the holder.
  void load_skin(const std::string& forms, skinner::ScreenMetrics metrics = {240, 320, 96}) {
    write_skin(forms);
    holder_.load(u"\\Skins\\English.lng", kSkinPath, metrics);
    ASSERT_TRUE(holder_.store().usable());
  }
  // Compiles the skin without loading it, for a reload to pick up.
  void write_skin(const std::string& forms) const {
    clock_test::write_clock_skin(
        R"(<skin engine="clock"><pictures><picture name="tile" file="tile.png"/></pictures>)" + forms + "</skin>", art_,
        device_.host(kSkinDevicePath));
  }

  clock_test::Device device_{"font = test"};
  clock_test::fs::path art_;
  skinner::Properties holder_;
  Journal journal_;
};

// The 565 pixel at (x, y).
inline std::uint16_t pixel_at(const skinner::RenderSurface& surface, int x, int y) {
  return surface.buffer()->row(y)[x];
}

}  // namespace form_test
