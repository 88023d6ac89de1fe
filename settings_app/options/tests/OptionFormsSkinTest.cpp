// The option forms on the program's own settings skin, on every kind of device: each finds
// every record it asks for (a missing one ends the program) and its controls lie inside it.
#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "settings_app/options/FormCalendar.h"
#include "settings_app/options/FormPreference.h"
#include "settings_app/options/FormSignal.h"
#include "settings_app/options/FormSkin.h"
#include "settings_app/options/FormTime.h"
#include "settings_app/options/tests/OptionsTestSupport.h"

namespace {

using options_test::narrow;

class OptionFormsOnTheSettingsSkin : public options_test::OptionsFixture,
                                     public ::testing::WithParamInterface<const char*> {
 protected:
  OptionFormsOnTheSettingsSkin() : OptionsFixture(GetParam(), false) {
    settings_skin_ = true;
    write("beep.wav", tone(0.1));
  }

  // Every control of the container (and of the panels in it) that is shown and drawn (menus,
  // their items and captions have no size) lies inside the area.
  static void expect_inside(const skinner::Container& container, const liba::Point& origin, const liba::Point& size,
                            const std::string& where) {
    for (const skinner::Control* control : container.children()) {
      if (!control->is_visible() || control->id().empty()) continue;
      const liba::Point& at = control->position();
      const liba::Point& extent = control->size();
      if (extent.x == 0 && extent.y == 0) continue;
      const std::string name = where + "/" + narrow(control->id());
      EXPECT_GE(at.x, origin.x) << name;
      EXPECT_GE(at.y, origin.y) << name;
      EXPECT_LE(at.x + extent.x, origin.x + size.x) << name;
      EXPECT_LE(at.y + extent.y, origin.y + size.y) << name;
      if (skinner::Container* inside = const_cast<skinner::Control*>(control)->get_child_container())
        expect_inside(*inside, at, extent, name);
    }
  }

  template <class FormType, class... Arguments>
  void check(const std::string& name, Arguments&&... arguments) {
    FormType& form = open<FormType>(std::forward<Arguments>(arguments)...);
    RECT client{};
    GetClientRect(form.hwnd(), &client);
    EXPECT_GT(client.right, 0) << name;
    expect_inside(form, {0, 0}, {client.right, client.bottom}, name);
    options_test::press(VK_F2);
    EXPECT_TRUE(form.end_requested()) << name << ": the right soft key cancels";
  }
};

TEST_P(OptionFormsOnTheSettingsSkin, every_option_form_opens_fits_and_cancels) {
  check<FormCalendar>("FormCalendar", os::DateTime::now());
  check<FormPreference>("FormPreference");
  check<FormSignal>("FormSignal");
  check<FormSkin>("FormSkin");
  check<FormTime>("FormTime");
  EXPECT_TRUE(clock_words().empty()) << "cancel stores nothing";
}

INSTANTIATE_TEST_SUITE_P(Profiles, OptionFormsOnTheSettingsSkin,
                         ::testing::Values(options_test::kSmartphone, options_test::kSmartphoneBig,
                                           options_test::kPocket, options_test::kPocketBig));

}  // namespace
