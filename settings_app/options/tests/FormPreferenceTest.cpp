/*
 * Checks the preference form: stepping the volume with keys or taps, setting each choice and
 * applying it, and a Done on a full device. Each change must tell the clock once, and the settings
 * file must hold the result. The device volume found on opening must come back when the form
 * closes.
 */
#include <gtest/gtest.h>

#include "audio/PlayerPCM.h"
#include "settings_app/options/FormPreference.h"
#include "settings_app/options/tests/OptionsTestSupport.h"

namespace {

using options_test::press;

// An unreadable volume gives -1, which no expected value matches.
double device_volume() { return get_output_volume().value_or(-1.0); }

class FormPreferenceTest : public options_test::OptionsFixture {
 protected:
  // The beep plays on the player's thread in real time.
  explicit FormPreferenceTest(const char* preset) : OptionsFixture(preset, false) { write("beep.wav", tone(0.2)); }
};

class FormPreferenceOnSmartphone : public FormPreferenceTest {
 protected:
  FormPreferenceOnSmartphone() : FormPreferenceTest(options_test::kSmartphone) {}
};

class FormPreferenceOnPocket : public FormPreferenceTest {
 protected:
  FormPreferenceOnPocket() : FormPreferenceTest(options_test::kPocket) {}
};

TEST_F(FormPreferenceOnSmartphone, left_and_right_step_the_volume_within_its_bounds_and_replay_the_beep) {
  struct Case {
    double start;
    UINT key;
    double value;
  };
  // Each case is a start volume, a key and the expected volume: steps of 0.1 clamp at 0 and 1, so
  // 0.95 with a right gives 1.0 and 0.5 with a left gives 0.4.
  const Case cases[] = {
      {0.0, VK_LEFT, 0.0}, {1.0, VK_RIGHT, 1.0}, {0.95, VK_RIGHT, 1.0}, {0.05, VK_LEFT, 0.0}, {0.5, VK_LEFT, 0.4},
  };
  for (const Case& c : cases) {
    settings().set_volume(c.start);
    // The device volume differs from the stored one, so the test can see that opening leaves it
    // alone and closing brings it back.
    set_output_volume(0.8);
    {
      FormPreference form(nullptr, *holder_);
      ShowWindow(form.hwnd(), SW_SHOW);
      SetForegroundWindow(form.hwnd());
      options_test::pump();
      EXPECT_NEAR(device_volume(), 0.8, 1e-4) << "opening leaves the volume alone";
      const std::size_t before = sounds_opened();
      press(c.key);
      EXPECT_NEAR(form.volume_bar().get_value(), c.value, 1e-9) << c.start;
      EXPECT_NEAR(device_volume(), c.value, 1e-4) << c.start;
      // The beep plays on the player's thread, so the test polls until one more sound has opened.
      EXPECT_TRUE(options_test::serve_until([&] { return sounds_opened() == before + 1; }))
          << "the beep plays again at " << c.start;
      press(VK_F2);
      EXPECT_TRUE(form.end_requested());
    }
    // The form is destroyed at the end of the inner block, which should bring back the device
    // volume it found.
    EXPECT_NEAR(device_volume(), 0.8, 1e-4) << "the volume found comes back after " << c.start;
    EXPECT_NEAR(settings().get_volume(), c.start, 1e-9) << "cancel stores nothing";
  }
}

TEST_F(FormPreferenceOnSmartphone, keys_set_every_choice_and_apply_saves_each_and_tells_the_clock_each_time) {
  settings().set_pronounce(true);
  settings().set_popup(false);
  settings().set_volume(0.5);
  const std::size_t told = clock_words().size();
  FormPreference& form = open<FormPreference>();
  EXPECT_FALSE(form.show_box().is_checked());
  EXPECT_TRUE(form.tell_box().is_checked());
  EXPECT_DOUBLE_EQ(form.volume_bar().get_value(), 0.5);

  // Return toggles the pop-up box, down moves to the tell box, Return toggles it, right raises the
  // volume from 0.5 to 0.6, and F1 applies.
  form.show_box().set_focus();
  press(VK_RETURN);
  press(VK_DOWN);
  press(VK_RETURN);
  press(VK_RIGHT);
  press(VK_F1);

  EXPECT_TRUE(form.end_requested());
  // Three choices changed, so the clock is told three times.
  EXPECT_EQ(clock_words().size() - told, 3u);
  EXPECT_EQ(stored("popup"), "true");
  EXPECT_EQ(stored("pronounce"), "false");
  EXPECT_TRUE(settings().get_popup());
  EXPECT_FALSE(settings().get_pronounce());
  EXPECT_NEAR(settings().get_volume(), 0.6, 1e-9);
  EXPECT_EQ(stored("volume").substr(0, 3), "0.6");
}

TEST_F(FormPreferenceOnPocket, taps_set_every_choice_and_apply_stores_them) {
  settings().set_pronounce(true);
  settings().set_popup(false);
  settings().set_volume(0.2);
  const std::size_t told = clock_words().size();
  FormPreference& form = open<FormPreference>();
  options_test::tap(form, form.show_box());
  options_test::tap(form, form.tell_box());
  // Three quarters along the bar.
  const skinner::Control& bar = form.volume_bar();
  // A tap is rounded to the nearest pixel, so the expected value is 0.75 within 0.05.
  options_test::tap(form, {bar.position().x + bar.size().x * 3 / 4, bar.position().y + bar.size().y / 2});
  EXPECT_NEAR(form.volume_bar().get_value(), 0.75, 0.05);
  EXPECT_NEAR(device_volume(), form.volume_bar().get_value(), 1e-4);
  press(VK_F1);

  EXPECT_TRUE(form.end_requested());
  EXPECT_EQ(clock_words().size() - told, 3u);
  EXPECT_TRUE(settings().get_popup());
  EXPECT_FALSE(settings().get_pronounce());
  EXPECT_NEAR(settings().get_volume(), 0.75, 0.05);
}

TEST_F(FormPreferenceOnSmartphone, done_on_a_full_device_says_the_choice_was_not_saved_and_shows_what_is_stored) {
  ASSERT_TRUE(settings().set_popup(false));
  const std::string before = read("settings.ini");
  const std::size_t told = clock_words().size();
  FormPreference& form = open<FormPreference>();
  form.show_box().set_focus();
  press(VK_RETURN);
  ASSERT_TRUE(form.show_box().is_checked());
  options_test::press_done_on_a_full_device();
  EXPECT_TRUE(options_test::said_not_saved_and_stayed(form));
  EXPECT_FALSE(form.show_box().is_checked()) << "the pop-up as stored";
  EXPECT_TRUE(form.tell_box().is_checked());
  EXPECT_FALSE(settings().get_popup());
  EXPECT_EQ(read("settings.ini"), before);
  EXPECT_EQ(clock_words().size(), told) << "the clock has nothing new to read";

  // Once there is room, the choice made again is stored.
  press(VK_RETURN);
  press(VK_F1);
  EXPECT_TRUE(form.end_requested());
  EXPECT_EQ(stored("popup"), "true");
  // One message box in all: the not-saved notice; the second Done shows none.
  EXPECT_EQ(platform::shell::testing::shown_message_boxes().size(), 1u);
}

}  // namespace
