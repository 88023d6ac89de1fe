// The edit on a Smartphone: a native "edit" window under the form window lies over each edit,
// shown and placed with it; what is typed there becomes the edit's text; its focus follows
// the form's and the other way round; its keys reach the form as well; the keypad's input
// mode goes to it. A Pocket PC makes no native window at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

#include "platform/window/WindowSystem.h"
#include "skin/controls/tests/ControlEditTestSupport.h"
#include "skin/menu/EngineResources.h"
#include "win32/controls.h"

namespace {

using namespace edit_test;
using skinner::ControlEdit;
using skinner::ControlEditNativeImpl;
namespace key = skinner::key;

// Writes a window handle as the decimal value of its pointer, which is the form the device log
// uses for hwnd, form_hwnd, old_hwnd and new_hwnd.
std::string number(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

// The form window's children of the class "edit" (any case).
std::vector<std::shared_ptr<platform::window::Window>> native_edits(HWND form) {
  // The registry's mutex is held for the whole walk, because children_locked expects the caller to
  // hold it and the child list must not change mid-loop.
  platform::window::WindowSystem& system = platform::window::WindowSystem::get();
  std::lock_guard lock(system.mutex());
  std::vector<std::shared_ptr<platform::window::Window>> found;
  for (const auto& child : system.children_locked(form)) {
    // Only ASCII capitals are folded to lower case, so "EDIT" and "Edit" both match "edit" while
    // other characters stay as they are.
    std::u16string name = child->window_class->name;
    for (char16_t& c : name)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // Children already being destroyed are skipped, so a window torn down by a reload or a
    // destructor no longer counts toward the expected totals.
    if (name == u"edit" && !child->destroying) found.push_back(child);
  }
  return found;
}

std::u16string window_text(HWND window) {
  // The buffer is zeroed so the result is empty if GetWindowTextW copies nothing; texts longer
  // than 255 characters come back cut short.
  WCHAR text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

class NativeEditTest : public ::testing::Test {
 protected:
  // Every test here assumes the smartphone profile, a shown and painted form in the foreground,
  // and an empty journal, so that each test sees only the changes it causes itself.
  void SetUp() override {
    ASSERT_TRUE(skinner::FormImpl::is_smartphone());
    show_and_paint(form_);
    SetForegroundWindow(form_.hwnd());
    pump();
    form_.journal.clear();
  }

  // Gives null when the edit's platform part is not the native kind, as on a Pocket PC where the
  // edit draws itself.
  static HWND native(const ControlEdit& edit) {
    const auto* part = dynamic_cast<const ControlEditNativeImpl*>(edit.platform_part());
    return part ? part->edit_window() : nullptr;
  }
  std::string log() const { return fixture_.device().log_text(); }

  // The fixture is declared before the form so it is constructed first; the form's initializer
  // reads fixture_.holder().
  EditFixture fixture_{"smartphone-240x320"};
  EditForm form_{fixture_.holder()};
};

TEST_F(NativeEditTest, each_edit_has_a_native_window_under_the_form_that_shows_and_moves_with_it) {
  EXPECT_FALSE(form_.name.self_drawn());
  const auto windows = native_edits(form_.hwnd());
  // The form has two edits, name and plain, and each gets exactly one native child.
  ASSERT_EQ(windows.size(), 2u);
  const HWND window = native(form_.name);
  ASSERT_NE(window, nullptr);
  const auto found = platform::window::WindowSystem::get().find_window(window);
  ASSERT_NE(found, nullptr);
  // The visible bit is masked off so the style check holds whether or not the window is shown at
  // that moment.
  EXPECT_EQ(found->style & ~WS_VISIBLE, 0x40810080u);
  EXPECT_EQ(found->ex_style, 0u);
  EXPECT_EQ(found->instance, skinner::engine_module());
  EXPECT_EQ(GetParent(window), form_.hwnd());
  EXPECT_EQ(window_text(window), u"abc def");
  EXPECT_TRUE(IsWindowVisible(window));
  // The native window's rectangle is the edit's own place on the form: 10,10 to 110,30, a 100 by
  // 20 box.
  RECT rect = found->rect;
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 30);

  form_.name.set_visible(false);
  EXPECT_FALSE(IsWindowVisible(window));
  form_.name.set_visible(true);
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(NativeEditTest, a_reload_makes_a_new_native_window_with_the_edits_text_and_place) {
  // Logging is switched on before the reload so the constructor's line for the new window is
  // captured.
  fixture_.device().set_log(true);
  const HWND old = native(form_.name);
  form_.name.set_text(u"kept");
  form_.load();
  const HWND made = native(form_.name);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(native_edits(form_.hwnd()).size(), 2u);
  EXPECT_EQ(window_text(made), u"kept");
  EXPECT_TRUE(IsWindowVisible(made));
  const RECT rect = platform::window::WindowSystem::get().find_window(made)->rect;
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 110);
  // The constructor logs both handles, so the line proves the new window was made by the native
  // part and parented to this form.
  EXPECT_NE(log().find("ControlEditNativeImpl::ControlEditNativeImpl hwnd=" + number(made) +
                       " form_hwnd=" + number(form_.hwnd())),
            std::string::npos)
      << log();
}

TEST_F(NativeEditTest, typing_in_the_native_window_changes_the_edits_text_once_per_change) {
  fixture_.device().set_log(true);
  const HWND window = native(form_.name);
  form_.name.set_focus();
  // Focusing selected the whole text, so the first character replaces it.
  SendMessageW(window, WM_CHAR, 'x', 0);
  SendMessageW(window, WM_CHAR, 'y', 0);
  SendMessageW(window, WM_CHAR, 8, 0);
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"changed edtName x", "changed edtName xy", "changed edtName x"}));
  EXPECT_EQ(form_.name.get_text(), window_text(window));
  EXPECT_NE(log().find("ControlEditNativeImpl::on_en_change text=xy"), std::string::npos) << log();

  // Set by the program: the native window follows, and the echo of its change is no second
  // change.
  form_.journal.clear();
  // Only one change is journaled, although writing "hello" into the native window raises its own
  // change notification back to the edit.
  form_.name.set_text(u"hello");
  EXPECT_EQ(window_text(window), u"hello");
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"changed edtName hello"}));
  // A shorter native text never leaves the edit's positions beyond it.
  form_.name.set_selection(5, 5);
  SendMessageW(window, EM_SETSEL, 0, -1);
  SendMessageW(window, WM_CHAR, 'z', 0);
  EXPECT_EQ(form_.name.get_text(), u"z");
  EXPECT_LE(form_.name.caret(), 1);
  EXPECT_LE(form_.name.anchor(), 1);
}

TEST_F(NativeEditTest, the_native_window_gaining_the_focus_focuses_the_edit_and_says_from_where) {
  fixture_.device().set_log(true);
  const HWND window = native(form_.name);
  form_.plain.set_focus();
  // Focus goes to the form window first, so the native window's WM_SETFOCUS sees the form as
  // old_hwnd and logs "from us".
  SetFocus(form_.hwnd());
  SetFocus(window);
  EXPECT_EQ(form_.focused_control(), &form_.name);
  EXPECT_NE(log().find("ControlEditNativeImpl::WM_SETFOCUS hwnd=" + number(window) +
                       " old_hwnd=" + number(form_.hwnd()) + " par="),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("ControlEditNativeImpl::WM_SETFOCUS from us\n"), std::string::npos);
  EXPECT_EQ(log().find("from another app"), std::string::npos);

  // From a window of another program, while the form is not the active one.
  const HWND other =
      CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetFocus(other);
  EXPECT_NE(log().find("ControlEditNativeImpl::WM_KILLFOCUS hwnd=" + number(window) + " new_hwnd=" + number(other)),
            std::string::npos);
  EXPECT_NE(log().find("ControlEditNativeImpl::WM_KILLFOCUS to another app\n"), std::string::npos);
  // With the form hidden and inactive, focusing the native window must reactivate the form and
  // make name its focused control.
  form_.show(false);
  form_.plain.set_focus();
  EXPECT_FALSE(form_.is_active());
  SetFocus(window);
  EXPECT_NE(log().find("ControlEditNativeImpl::WM_SETFOCUS from another app\n"), std::string::npos) << log();
  EXPECT_TRUE(form_.is_active());
  EXPECT_EQ(form_.focused_control(), &form_.name);
  EXPECT_EQ(GetFocus(), window);
  DestroyWindow(other);
}

TEST_F(NativeEditTest, up_and_down_in_the_native_window_move_the_forms_focus_and_left_moves_its_caret) {
  const HWND name = native(form_.name);
  const HWND plain = native(form_.plain);
  form_.name.set_focus();
  ASSERT_EQ(GetFocus(), name);
  SendMessageW(name, EM_SETSEL, 3, 3);
  SendMessageW(name, WM_KEYDOWN, VK_LEFT, 0);
  // EM_GETSEL packs the start in the low word and the end in the high word, so 2 | (2 << 16) means
  // an empty selection at 2: one step left of 3.
  EXPECT_EQ(SendMessageW(name, EM_GETSEL, 0, 0), 2 | (2 << 16));
  EXPECT_EQ(form_.focused_control(), &form_.name);

  SendMessageW(name, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(form_.focused_control(), &form_.plain);
  EXPECT_EQ(GetFocus(), plain);
  SendMessageW(plain, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(form_.focused_control(), &form_.name);
  EXPECT_EQ(GetFocus(), name);
}

TEST_F(NativeEditTest, asking_for_the_native_focus_moves_the_keyboard_focus_there) {
  // Focusing the form window passes the keyboard focus on to the native window of the focused
  // edit.
  SetFocus(form_.hwnd());
  EXPECT_TRUE(form_.name.has_native_focus());
  EXPECT_EQ(GetFocus(), native(form_.name));
}

TEST_F(NativeEditTest, the_keypad_mode_goes_to_the_native_window) {
  const HWND window = native(form_.name);
  struct Case {
    std::u16string mode;
    LRESULT expected;
  };
  // The cases run in order against one window, so each expectation depends on the mode set by the
  // ones before; the second "Numbers" shows the window switches back from text.
  const Case cases[] = {{u"Numbers", EIM_NUMBERS},
                        {u"TextDefault", EIM_TEXT},
                        {u"Numbers", EIM_NUMBERS},
                        {u"Symbols", EIM_NUMBERS},
                        {u"", EIM_NUMBERS}};
  for (const Case& c : cases) {
    // Failures are labelled with the mode's narrow name, so it is clear which case broke.
    SCOPED_TRACE(EditForm::form_test_narrow(c.mode));
    form_.name.set_input_mode(c.mode);
    EXPECT_EQ(SendMessageW(window, EM_GETINPUTMODE, 0, 0), c.expected);
  }
}

TEST_F(NativeEditTest, the_edit_itself_takes_no_keys_no_typing_and_raises_no_input_panel) {
  // Focusing a native edit must not record an input panel preference, so the count is taken before
  // and compared after.
  const auto before = hooks::sip_preferences().size();
  form_.plain.set_focus();
  form_.name.set_focus();
  EXPECT_EQ(hooks::sip_preferences().size(), before);
  EXPECT_FALSE(form_.name.on_key_down(key::LEFT));
  EXPECT_FALSE(form_.name.on_char(u"x"));
  EXPECT_EQ(form_.name.get_text(), u"abc def");
  // No caret blinks in the edit itself, even after the clock moves 500 ms and pending work is
  // pumped.
  EXPECT_EQ(form_.name.blink_counter(), 0);
  fixture_.clock().advance(500);
  pump();
  EXPECT_EQ(form_.name.blink_counter(), 0);
}

TEST_F(NativeEditTest, an_edit_that_goes_takes_its_native_window_along) {
  HWND window = nullptr;
  {
    // The edit lives only in this block, so its destructor runs at the closing brace and must
    // destroy the native window.
    ControlEdit extra(form_, u"edtPlain2", skinner::Mode::code);
    window = native(extra);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(native_edits(form_.hwnd()).size(), 3u);
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(native_edits(form_.hwnd()).size(), 2u);
  // The form window still works without the subclass the edit had put on it.
  SendMessageW(form_.hwnd(), WM_COMMAND, static_cast<WPARAM>(EN_CHANGE) << 16, reinterpret_cast<LPARAM>(window));
  EXPECT_TRUE(form_.journal.empty());
}

TEST(PocketEdit, a_pocket_pc_makes_no_native_window_and_sends_no_input_mode) {
  // Under the Pocket PC profile the edit keeps a platform part but draws itself.
  EditFixture fixture("pocketpc-240x320");
  EditForm form(fixture.holder());
  pump();
  EXPECT_TRUE(native_edits(form.hwnd()).empty());
  ASSERT_NE(form.name.platform_part(), nullptr);
  EXPECT_TRUE(form.name.self_drawn());
  EXPECT_EQ(dynamic_cast<const ControlEditNativeImpl*>(form.name.platform_part()), nullptr);
  form.name.set_input_mode(u"Numbers");
  EXPECT_TRUE(native_edits(form.hwnd()).empty());
  EXPECT_FALSE(form.name.has_native_focus());
  // Even a native part made by hand leaves the keypad alone here.
  ControlEditNativeImpl part(form.name);
  part.set_input_mode(u"Numbers");
  EXPECT_EQ(SendMessageW(part.edit_window(), EM_GETINPUTMODE, 0, 0), EIM_TEXT);
}

}  // namespace
