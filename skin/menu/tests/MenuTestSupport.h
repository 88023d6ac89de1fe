// What the menu tests share: a device of one of the three platform kinds with a skin of
// buttons (one per Action) and a language file, a listener that records what reaches a form,
// the message pump, the soft keys and the form's menu bar as the shell shows it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/window/Input.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/menu/MenuManager.h"
#include "skin/tests/SkinTestSupport.h"
#include "win32/menubar.h"
#include "win32/win32.h"

namespace menu_test {

enum class Platform { smartphone, pocket_old, pocket_new };

struct PlatformProfile {
  Platform platform;
  const char* name;
  const char* preset;
  const char* extra;
};

inline const PlatformProfile kSmartphone{Platform::smartphone, "Smartphone", "smartphone-176x220", "font = test"};
inline const PlatformProfile kPocketOld{Platform::pocket_old, "PocketOld", "pocketpc-240x320", "font = test"};
inline const PlatformProfile kPocketNew{Platform::pocket_new, "PocketNew", "pocketpc-240x320",
                                        "font = test\nos_major = 5"};
inline const PlatformProfile kPocketBig{Platform::pocket_old, "PocketOld480", "pocketpc-480x640", "font = test"};

// One button per Action (btnA<n>), a plain named button, a form for owned forms.
inline const char kSkin[] = R"(<skin devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <form name="FormTest">
    <point name="Size" x="160" y="120"/>
    <integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="btnA0" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="txtZero"/></control>
    <control name="btnA1" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="txtTitle"/>
      <string name="Action" value="CAPTION"/></control>
    <control name="btnA10" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Close"/>
      <string name="Action" value="BUTTON_CLOSE"/></control>
    <control name="btnA11" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Min"/>
      <string name="Action" value="BUTTON_MINIMIZE"/></control>
    <control name="btnA13" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Sys"/>
      <string name="Action" value="BUTTON_SYSMENU"/></control>
    <control name="btnA14" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="OK"/>
      <string name="Action" value="BUTTON_OK"/></control>
    <control name="btnA15" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Cancel"/>
      <string name="Action" value="BUTTON_CANCEL"/></control>
    <control name="btnA16" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Yes"/>
      <string name="Action" value="BUTTON_YES"/></control>
    <control name="btnA17" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="NoMenu"/>
      <string name="Action" value="BUTTON_NO_MENU"/></control>
    <control name="btnPlain" class="Button"><point name="Size" x="40" y="20"/><string name="Text" value="Plain"/></control>
    <control name="chkA0" class="CheckBox"><point name="Size" x="40" y="20"/><string name="Text" value="Check"/></control>
  </form>
  <form name="FormOwned">
    <point name="Size" x="120" y="80"/>
    <control name="menu"/>
  </form>
</skin>
)";

inline const char kLanguage[] = "txtZero Zero\r\ntxtTitle The title\r\nmitClose Close it\r\n";

// What reaches a form: clicks, commands, and sub-menus filled by `fill`.
class Recorder : public skinner::Listener {
 public:
  bool on_click_broadcast(skinner::Control* sender, const liba::Point&) override {
    clicks.push_back(sender);
    return true;
  }
  bool on_command(const std::u16string& command) override {
    commands.push_back(command);
    return true;
  }
  bool on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) override {
    fills.push_back(record.id);
    if (fill) fill(sender, record);
    return true;
  }

  std::vector<skinner::Control*> clicks;
  std::vector<std::u16string> commands;
  std::vector<std::u16string> fills;
  std::function<void(skinner::Control*, skinner::MenuItemRecord&)> fill;
};

// Dispatches every message waiting for the thread's windows, WM_PAINT included.
inline void pump() {
  MSG message;
  for (int guard = 0; guard < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released, the messages it caused dispatched.
inline void press(UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  pump();
  platform::window::input::key(virtual_key, false);
  pump();
}

// The device of one platform kind with the skin loaded, and the shell's test hooks.
class Engine {
 public:
  explicit Engine(const PlatformProfile& profile, const char* skin = kSkin, const char* language = kLanguage)
      : device_(profile.extra, profile.preset) {
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::record_navigate_back();
    skin_test::install_skin(device_, "\\Program Files\\Bellwick\\menu.skin", skin);
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"), language);
    holder_ = skinner::create_skin_engine();
    const RECT work = platform::device::profile().work_area();
    skinner::load_skin(*holder_, u"\\Program Files\\Bellwick\\menu.skin", u"\\Program Files\\Bellwick\\en.lng",
                       {platform::device::profile().screen_width, platform::device::profile().screen_height},
                       {work.right - work.left, work.bottom - work.top});
  }
  ~Engine() {
    pump();
    skinner::destroy_skin_engine(std::move(holder_));
    platform::shell::testing::reset_menu_bars();
    platform::shell::testing::reset_hooks();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  skinner::Properties& properties() { return *holder_; }
  const skin_test::Device& device() const { return device_; }

 private:
  skin_test::Device device_;
  std::unique_ptr<skinner::Properties> holder_;
};

// Runs the form's menu update the way the form window does after a message.
inline void refresh(skinner::Form& form) {
  pump();
  form.window().menu_manager().update(form);
  pump();
}

inline HWND bar_of(const skinner::Form& form) { return platform::shell::testing::menu_bar_of(form.hwnd()); }

inline std::vector<platform::shell::testing::BarButtonView> bar_buttons(const skinner::Form& form) {
  return platform::shell::testing::bar_buttons(bar_of(form));
}

// The captions of a shown menu's entries, "-" for a separator, sub-menus in brackets.
inline std::string describe(const std::vector<platform::shell::testing::MenuEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += ' ';
    if (entry.flags & MF_SEPARATOR) {
      text += '-';
      continue;
    }
    for (char16_t c : entry.caption) text += static_cast<char>(c);
    if (entry.flags & MF_GRAYED) text += '~';
    if (entry.flags & MF_CHECKED) text += '*';
    if (entry.flags & MF_POPUP) text += "[" + describe(entry.entries) + "]";
  }
  return text;
}

inline std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace menu_test
