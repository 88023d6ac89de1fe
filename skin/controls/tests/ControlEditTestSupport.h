// What the edit tests share: a skin with two edits (one with solid state pictures, a blue
// selection strip and insets of 2, one without any picture) and a form with an edit that
// sets "PasswordChar", compiled onto a fresh device of the chosen profile with the
// fixed-advance test font (16 pixels high at scale 1: every character a 7 x 12 box on an
// advance of 8); the virtual clock; the shell's scripted boxes, menus and input panel; the
// form that records the edits' events; and direct access to the device's clipboard.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/support/VirtualClock.h"
#include "skin/controls/ControlEdit.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "win32/clipboard.h"
#include "win32/menu.h"

namespace edit_test {

using namespace controls_test;
namespace hooks = platform::shell::testing;

// Positions at scale 1. The form fills the work area. "edtName" lies at (10, 10), 100 x 20,
// with its text rectangle at (12, 12), 96 x 16.
inline const std::string kEditSkin = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts><font id="edit" size="12" face="Tahoma"/></fonts>
  <pictures>
    <picture name="page" file="art/page.png"/>
    <picture name="field" file="art/field.png"/>
    <picture name="field_hot" file="art/field_hot.png"/>
    <picture name="field_focus" file="art/field_focus.png"/>
    <picture name="field_hot_focus" file="art/field_hot_focus.png"/>
    <picture name="field_off" file="art/field_off.png"/>
    <picture name="strip" file="art/strip.png"/>
  </pictures>
  <form name="FormEdit">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="page" middle="stretch"/>
    <control name="edtName" class="Edit">
      <point name="Position" x="10" y="10"/>
      <point name="Size" x="100" y="20"/>
      <point name="BorderMin" x="2" y="2"/>
      <point name="BorderMax" x="2" y="2"/>
      <string name="Text" value="abc def"/>
      <picture name="Normal" ref="field" insets="1 1 1 1" middle="stretch"/>
      <picture name="Highlighted" ref="field_hot" insets="1 1 1 1" middle="stretch"/>
      <picture name="NormalFocused" ref="field_focus" insets="1 1 1 1" middle="stretch"/>
      <picture name="HighlightedFocused" ref="field_hot_focus" insets="1 1 1 1" middle="stretch"/>
      <picture name="Disabled" ref="field_off" insets="1 1 1 1" middle="stretch"/>
      <picture name="Selection" ref="strip" middle="stretch"/>
      <font name="Normal" ref="edit"/>
      <colour name="Normal" value="#000000"/>
      <colour name="Disabled" value="#FFFFFF"/>
      <colour name="Selection" value="#FF0000"/>
      <colour name="SelectionFocused" value="#FFFFFF"/>
    </control>
    <control name="edtPlain" class="Edit">
      <point name="Position" x="10" y="40"/>
      <point name="Size" x="100" y="20"/>
      <font name="Normal" ref="edit"/>
    </control>
  </form>
  <form name="FormSecret">
    <point name="Size" x="176" y="180"/>
    <control name="edtSecret">
      <point name="Position" x="10" y="10"/>
      <point name="Size" x="100" y="20"/>
      <string name="PasswordChar" value="*"/>
    </control>
  </form>
</skin>
)";

inline constexpr char16_t kEditSkinPath[] = u"\\Program Files\\Bellwick\\edit.skin";
inline constexpr char16_t kEditLanguagePath[] = u"\\Program Files\\Bellwick\\en.lng";

// A fresh device of the profile with the edits' skin and a language that names the clipboard
// menu's entries, the virtual clock, and every shell hook scripted: boxes answered, gestures
// refused, input-panel requests recorded.
class EditFixture {
 public:
  explicit EditFixture(const std::string& preset = "pocketpc-240x320")
      : device_("font = test\nscreen_bits = 32", preset) {
    std::string pattern = (fs::temp_directory_path() / "bellwick-edit-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    write_art(art_folder_ / "art/page.png", {"W"});
    const auto rounded = [](char c) {
      const std::string full(4, c);
      const std::string cut = "." + std::string(2, c) + ".";
      return std::vector<std::string>{cut, full, full, cut};
    };
    write_art(art_folder_ / "art/field.png", rounded('C'));
    write_art(art_folder_ / "art/field_hot.png", rounded('G'));
    write_art(art_folder_ / "art/field_focus.png", rounded('Y'));
    write_art(art_folder_ / "art/field_hot_focus.png", rounded('M'));
    write_art(art_folder_ / "art/field_off.png", rounded('g'));
    write_art(art_folder_ / "art/strip.png", {"BB", "BB"});
    device_.write("\\Program Files\\Bellwick\\edit.skin",
                  skin_test::archive_of(skin_test::compile(kEditSkin, art_folder_), "edit"));
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"),
                                  "menuCut Cut out\r\nmenuSelectAll Everything\r\n");
    hooks::reset_hooks();
    hooks::answer_message_boxes();
    hooks::answer_gestures(0);
    hooks::record_sip_preferences();
    holder_ = skinner::create_skin_engine();
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, kEditSkinPath, kEditLanguagePath, {profile.screen_width, profile.screen_height},
                       {area.right - area.left, area.bottom - area.top});
  }
  ~EditFixture() {
    skinner::destroy_skin_engine(std::move(holder_));
    hooks::reset_hooks();
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  EditFixture(const EditFixture&) = delete;
  EditFixture& operator=(const EditFixture&) = delete;

  skinner::Properties& holder() { return *holder_; }
  int scale() const { return holder_->store().scale(); }
  const skin_test::Device& device() const { return device_; }
  platform::testing::VirtualClock& clock() { return clock_; }

 private:
  skin_test::Device device_;
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0}};
  fs::path art_folder_;
  std::unique_ptr<skinner::Properties> holder_;
};

// The edits' form: it writes the events that reach it into `journal` ("changed edtName abc",
// "click edtName 20,15"), and for each change whether anything was dirty when it heard of it.
class EditForm final : public skinner::Form {
 public:
  explicit EditForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormEdit"),
        name(*this, u"edtName", Mode::named),
        plain(*this, u"edtPlain", Mode::named) {}

  bool on_text_changed(skinner::Control* sender, std::intptr_t) override {
    const auto* edit = dynamic_cast<const skinner::ControlEdit*>(sender);
    journal.push_back("changed " + MainForm::name(sender) + " " + form_test_narrow(edit ? edit->get_text() : u"?"));
    dirty_when_changed.push_back(window().dirty_size().x > 0);
    return true;
  }
  // The end-call key closes the form: how a test ends the form's loop after the input queued
  // before it.
  bool on_key_down(int key) override {
    if (key != skinner::key::CALL_END) return Form::on_key_down(key);
    close();
    return true;
  }
  bool on_click_broadcast(skinner::Control* sender, const Point& point) override {
    journal.push_back("click " + MainForm::name(sender) + " " + std::to_string(point.x) + "," +
                      std::to_string(point.y));
    return true;
  }

  static std::string form_test_narrow(std::u16string_view text) {
    std::string result;
    for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
    return result;
  }

  skinner::ControlEdit name;
  skinner::ControlEdit plain;
  std::vector<std::string> journal;
  std::vector<bool> dirty_when_changed;
};

// Dispatches what waits (timers fire only when the virtual clock moves).
inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// ---- The device's clipboard, raw ----

// Puts the bytes on the clipboard as Unicode text; false when it could not be had.
inline bool put_clipboard_bytes(const std::string& bytes) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
  if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  const bool put = block && SetClipboardData(CF_UNICODETEXT, block);
  if (block && !put) LocalFree(block);
  CloseClipboard();
  return put;
}

inline std::string utf16_bytes(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// The Unicode text's bytes on the clipboard; nullopt when there is none.
inline std::optional<std::string> clipboard_bytes() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> bytes;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT))
    bytes = std::string(static_cast<const char*>(block), LocalSize(block));
  CloseClipboard();
  return bytes;
}

// The clipboard's Unicode text up to its terminator; nullopt when there is none.
inline std::optional<std::u16string> clipboard_text() {
  const std::optional<std::string> bytes = clipboard_bytes();
  if (!bytes) return std::nullopt;
  std::u16string text(bytes->size() / 2, u'\0');
  std::memcpy(text.data(), bytes->data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// A menu as shown: "Cut~ Copy Paste - ..." with '~' after a grayed entry.
inline std::string describe(const std::vector<hooks::MenuEntry>& entries) {
  std::string text;
  for (const hooks::MenuEntry& entry : entries) {
    if (!text.empty()) text += ' ';
    if (entry.flags & MF_SEPARATOR) {
      text += '-';
      continue;
    }
    text += EditForm::form_test_narrow(entry.caption);
    if (entry.flags & MF_GRAYED) text += '~';
  }
  return text;
}

}  // namespace edit_test
