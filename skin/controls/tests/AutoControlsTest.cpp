// The factory of a skin form's automatic controls: four kind names, exact, each making its
// control in the container; anything else makes nothing.
#include <gtest/gtest.h>

#include "skin/controls/AutoControls.h"
#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// Every case checks two things: the dynamic type that was made, and that the container finds the
// control by its name exactly when one was made.
TEST(AutoControlsTest, the_four_kinds_make_their_controls_and_other_names_make_none) {
  ControlsFixture fixture;
  MainForm form(fixture.holder());
  skinner::Container& inside = form.group.inner();
  struct Case {
    std::u16string kind;
    std::u16string name;
    std::string made;  // "" for none
  };
  // Matching is exact: a lowercase kind, an unknown Auto kind, a bare "Button" and an empty kind
  // all make nothing.
  const Case cases[] = {
      {u"Auto.Button", u"autoButton", "button"},
      {u"Auto.Frame", u"autoFrame", "frame"},
      {u"Auto.Picture", u"autoPicture", "picture"},
      {u"Auto.Panel", u"autoPanel", "panel"},
      {u"auto.button", u"autoButton", ""},
      {u"Auto.Edit", u"autoFrame", ""},
      {u"Button", u"autoButton", ""},
      {u"", u"autoButton", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
    // The control is destroyed at the end of each pass, so a later case with the same name finding
    // null shows that destroying a made control takes it out of the container.
    std::unique_ptr<skinner::Control> control(skinner::create_auto_control(c.kind, inside, c.name, Mode::named));
    std::string made;
    // The first type that matches names the case, so the order of these checks matters if one of
    // these classes derives from another.
    if (dynamic_cast<skinner::ControlPicture*>(control.get()))
      made = "picture";
    else if (dynamic_cast<skinner::ControlButton*>(control.get()))
      made = "button";
    else if (dynamic_cast<skinner::ControlFrame*>(control.get()))
      made = "frame";
    else if (dynamic_cast<skinner::ControlPanel*>(control.get()))
      made = "panel";
    EXPECT_EQ(made, c.made);
    // With nothing made, both sides are null: a refused kind leaves no control under the name.
    EXPECT_EQ(inside.find_control(c.name), control.get());
  }
  // Made controls read their skin records.
  std::unique_ptr<skinner::Control> frame(
      skinner::create_auto_control(u"Auto.Frame", inside, u"autoFrame", Mode::named));
  // "made" comes from the fixture skin's record for autoFrame, not from the factory.
  EXPECT_EQ(static_cast<skinner::ControlFrame&>(*frame).text(), u"made");
  // The panel's own panel shares the skin its container reads.
  std::unique_ptr<skinner::Control> panel(
      skinner::create_auto_control(u"Auto.Panel", inside, u"autoPanel", Mode::named));
  // The two sides are compared by address: the child container holds the very properties object of
  // its parent.
  EXPECT_EQ(&panel->get_child_container()->properties(), &inside.properties());
}

TEST(AutoControlsTest, a_template_form_makes_its_automatic_controls_without_a_focus_wish) {
  ControlsFixture fixture;
  MainForm form(fixture.holder());
  // frmGrow is made by the template form itself while it is built, not by this test.
  auto* grow = dynamic_cast<skinner::ControlFrame*>(form.group.inner().find_control(u"frmGrow"));
  ASSERT_NE(grow, nullptr);
  EXPECT_EQ(grow->text(), u"growing text");
  EXPECT_FALSE(grow->wants_focus());
  EXPECT_TRUE(grow->auto_sizes());
}

}  // namespace
