/*
 * Tests MessageBoxW on the shell in two modes. With the test answerer hooked in, each box is
 * recorded and returns a queued answer at once, with no window shown and no message dispatched.
 * Otherwise a real "#32770" box runs while the work given to a Driver made just before the call
 * presses keys, taps the pen or reads screen pixels; the box's result and the owner's state are
 * then checked. The parameterised suite repeats those tests on each of three screen profiles
 * handed to ShellFixture.
 */
#include <gtest/gtest.h>

#include "platform/shell/ShellLook.h"
#include "platform/shell/tests/ShellTestSupport.h"
#include "platform/window/WindowTable.h"

namespace {

using namespace shell_test;
namespace hooks = platform::shell::testing;
namespace look = platform::shell::look;

constexpr char16_t dialog_class[] = u"#32770";
// A private message posted before the answered calls, to show that they dispatch nothing.
constexpr UINT poke = WM_USER + 0x301;

// The first shown window of the dialog class, or null when no box is up.
HWND shown_box() {
  std::vector<HWND> boxes = shown_windows_of_class(dialog_class);
  return boxes.empty() ? nullptr : boxes.front();
}

// The middle of the box's only button, across the bottom of the box.
POINT ok_button(HWND box) {
  RECT rect = rect_of(box);
  return {(rect.left + rect.right) / 2, rect.bottom - look::scaled(9) - look::scaled(12)};
}

using MessageBoxHookTest = ShellFixture;

TEST_F(MessageBoxHookTest, the_answerer_records_each_box_and_answers_at_once) {
  HWND window = owner();
  // Answers are used in order, 7 then 2; once the queue is empty, the third call returns IDOK.
  hooks::answer_message_boxes({7, 2});
  PostMessageW(window, poke, 0, 0);
  EXPECT_EQ(MessageBoxW(window, u"Count Property {x}", u"Unsupported", MB_OK), 7);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), 2);
  EXPECT_EQ(MessageBoxW(window, u"third", u"Out of memory", MB_OK), IDOK);
  // No window, and nothing dispatched: the poke still waits.
  EXPECT_EQ(shown_box(), nullptr);
  EXPECT_TRUE(messages_to(window).empty());
  MSG message;
  // PM_NOREMOVE only looks, so the poke stays queued for the fixture to drain.
  EXPECT_TRUE(PeekMessageW(&message, window, poke, poke, PM_NOREMOVE));

  std::vector<hooks::ShownMessageBox> shown = hooks::shown_message_boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].owner, window);
  EXPECT_EQ(shown[0].caption, u"Unsupported");
  EXPECT_EQ(shown[0].text, u"Count Property {x}");
  EXPECT_EQ(shown[0].type, MB_OK);
  EXPECT_EQ(shown[1].owner, nullptr);
  // A null text is recorded as empty and a null caption as "Error".
  EXPECT_EQ(shown[1].text, u"");
  EXPECT_EQ(shown[1].caption, u"Error");
}

class MessageBoxTest : public ShellFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // GetParam supplies the profile name, such as "smartphone-176x220", for the fixture's device.
  MessageBoxTest() : ShellFixture(GetParam()) {}

  int show(HWND window, std::function<void(Driver&)> work, const char16_t* text = u"The alarm is set for 07:00.",
           const char16_t* caption = u"Alarm", UINT type = MB_OK) {
    return window_test::within_seconds(20, [&] {
      // A box with no owner still needs a window for the Driver, so a separate "driver" window is
      // made.
      Driver driver(window ? window : owner(u"driver"), std::move(work));
      return MessageBoxW(window, text, caption, type);
    });
  }
};

TEST_P(MessageBoxTest, keys_and_taps_answer_the_box) {
  HWND window = owner();
  struct Case {
    const char* name;
    std::function<void(Driver&)> work;
  } cases[] = {
      {"Enter", [](Driver&) { press(VK_RETURN); }},
      {"Escape", [](Driver&) { press(VK_ESCAPE); }},
      {"the left soft key", [](Driver&) { press(VK_F1); }},
      {"the right soft key", [](Driver&) { press(VK_F2); }},
      {"a tap on the button", [](Driver&) { tap(ok_button(shown_box())); }},
      {"a tap beside the button does nothing",
       [](Driver& driver) {
         RECT rect = rect_of(shown_box());
         tap({rect.left + 3, rect.bottom - 3});
         // settle lets the tap be handled before the check that the box is still up; the Enter
         // that follows then ends it, so show still returns IDOK.
         driver.settle();
         EXPECT_NE(shown_box(), nullptr);
         press(VK_RETURN);
       }},
      {"a press moved off the button before the lift does nothing",
       [](Driver& driver) {
         POINT on = ok_button(shown_box());
         platform::window::input::pen(platform::window::input::Pen::down, on);
         // The pen goes down on the button but lifts 40 scaled units above it, which must not
         // count as a press.
         platform::window::input::pen(platform::window::input::Pen::up, {on.x, on.y - look::scaled(40)});
         driver.settle();
         EXPECT_NE(shown_box(), nullptr);
         tap(on);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(window, c.work), IDOK);
    EXPECT_EQ(shown_box(), nullptr);
    // Queued input left over from one case is drained so it cannot answer the next box.
    window_test::drain_queue();
  }
}

TEST_P(MessageBoxTest, the_owner_waits_disabled_behind_a_listed_centred_box) {
  HWND window = owner();
  RECT work = platform::device::profile().work_area();
  bool owner_enabled = true;
  HWND active = nullptr, box = nullptr;
  std::optional<platform::window::WindowRecord> listed;
  RECT rect{};
  EXPECT_EQ(show(
                window,
                [&](Driver&) {
                  box = shown_box();
                  // These reads happen while the box is up; afterwards the owner is enabled again.
                  owner_enabled = IsWindowEnabled(window);
                  active = GetActiveWindow();
                  listed = platform::window::table::find(box);
                  rect = rect_of(box);
                  press(VK_RETURN);
                },
                u"Snooze for 5 minutes?", u"Snooze"),
            IDOK);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(owner_enabled);
  EXPECT_EQ(active, box);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->class_name, dialog_class);
  EXPECT_EQ(listed->title, u"Snooze");
  EXPECT_EQ(listed->owner, window);
  EXPECT_TRUE(listed->visible);
  // Comparing edge sums avoids halving: a work area of 0 to 240 sums to 240, and a box from 20 to
  // 221 sums to 241, which passes.
  EXPECT_LE(std::abs((rect.left + rect.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((rect.top + rect.bottom) - (work.top + work.bottom)), 1);

  // Afterwards the owner has the keys again.
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_FALSE(IsWindow(box));
  pump();
  Recorder::get().clear();
  // A key typed after the box is gone must reach the owner as WM_KEYDOWN.
  press('A');
  pump();
  std::vector<UINT> got = messages_to(window);
  EXPECT_NE(std::find(got.begin(), got.end(), WM_KEYDOWN), got.end());
}

TEST_P(MessageBoxTest, it_draws_a_title_strip_the_text_and_the_button) {
  HWND window = owner();
  std::uint32_t title = 0, body = 0, button_edge = 0, darkest_text = 0xFFFFFF;
  show(window, [&](Driver& driver) {
    driver.settle();
    RECT rect = rect_of(shown_box());
    title = screen_pixel(rect.right - look::scaled(4), rect.top + look::scaled(4));
    body = screen_pixel(rect.right - look::scaled(4), rect.top + look::scaled(30));
    POINT button = ok_button(shown_box());
    button_edge = screen_pixel(button.x, button.y + look::scaled(12) - 1);
    for (int x = rect.left + look::scaled(9); x < rect.left + look::scaled(60); ++x)
      for (int y = rect.top + look::scaled(31); y < rect.top + look::scaled(45); ++y)
        darkest_text = std::min(darkest_text, screen_pixel(x, y) & 0xFF);
    press(VK_RETURN);
  });
  EXPECT_EQ(title, on_screen(look::accent_colour));
  EXPECT_EQ(body, on_screen(look::window_colour));
  EXPECT_EQ(button_edge, on_screen(look::accent_colour));
  EXPECT_LT(darkest_text, 0x40u);
}

TEST_P(MessageBoxTest, a_long_text_wraps_and_the_box_stays_in_the_work_area) {
  HWND window = owner();
  std::u16string text;
  // 200 repeats of "alarm " give 1200 characters, far more than one line holds.
  for (int i = 0; i < 200; ++i) text += u"alarm ";
  RECT work = platform::device::profile().work_area();
  RECT rect{};
  POINT button{};
  EXPECT_EQ(show(
                window,
                [&](Driver&) {
                  rect = rect_of(shown_box());
                  button = ok_button(shown_box());
                  tap(button);
                },
                text.c_str()),
            IDOK);
  EXPECT_GE(rect.left, work.left);
  EXPECT_GE(rect.top, work.top);
  EXPECT_LE(rect.right, work.right);
  EXPECT_LE(rect.bottom, work.bottom);
}

TEST_P(MessageBoxTest, a_box_ends_with_its_owner_or_the_program) {
  HWND doomed = owner(u"doomed");
  EXPECT_EQ(show(doomed,
                 [&](Driver&) {
                   // A 10 ms timer destroys the owner while its box is up; the box still ends and
                   // returns IDOK.
                   SetTimer(doomed, 7, 10, [](HWND window, UINT, UINT_PTR, DWORD) { DestroyWindow(window); });
                 }),
            IDOK);
  EXPECT_EQ(shown_box(), nullptr);

  HWND window = owner();
  DWORD thread = GetCurrentThreadId();
  // A quit posted during the box ends it with IDOK and re-enables the owner, while the WM_QUIT
  // itself stays queued, so GetMessageW then returns FALSE with the code 3.
  EXPECT_EQ(show(window, [&](Driver&) { PostThreadMessageW(thread, WM_QUIT, 3, 0); }), IDOK);
  EXPECT_TRUE(IsWindowEnabled(window));
  MSG message;
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_P(MessageBoxTest, a_disabled_owner_stays_disabled_and_a_box_needs_no_owner) {
  HWND window = owner();
  // An owner disabled before the box must not be re-enabled when the box closes.
  EnableWindow(window, FALSE);
  EXPECT_EQ(show(window, [](Driver&) { press(VK_RETURN); }), IDOK);
  EXPECT_FALSE(IsWindowEnabled(window));
  EnableWindow(window, TRUE);

  // With no owner, Escape still ends the box with IDOK.
  EXPECT_EQ(show(nullptr, [](Driver&) { press(VK_ESCAPE); }), IDOK);

  SetLastError(0);
  EXPECT_EQ(MessageBoxW(window, u"text", u"caption", 1), 0);  // a button set the device does not use here
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A refused button set shows no box at all.
  EXPECT_EQ(shown_box(), nullptr);
}

// Every MessageBoxTest runs once on each of these three profiles.
INSTANTIATE_TEST_SUITE_P(Screens, MessageBoxTest,
                         ::testing::Values("pocketpc-240x320", "pocketpc-480x640", "smartphone-176x220"));

}  // namespace
