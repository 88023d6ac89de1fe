// Menu items made by code: they are entries of their form's menu while shown, in order, with
// button entries after them; captions follow the language; the main menu holder.
#include <gtest/gtest.h>

#include "skin/controls/ControlButton.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using menu_test::Engine;
using menu_test::Recorder;
using skinner::ControlMenuItem;

// Collects ids in the order of form.menu_items(), which is the sorted order the tests compare
// against.
std::vector<std::u16string> entry_ids(const skinner::Form& form) {
  std::vector<std::u16string> ids;
  for (skinner::MenuManager::Item* item : form.menu_items()) {
    skinner::MenuItemRecord record;
    item->get_record(record);
    ids.push_back(record.id);
  }
  return ids;
}

// Setting the same visibility twice neither adds a duplicate entry nor removes one twice.
// Destroying the item removes its entry.
TEST(ControlMenuItem, a_shown_item_is_an_entry_and_a_hidden_one_is_not) {
  Engine engine(menu_test::kPocketOld);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  auto item = std::make_unique<ControlMenuItem>(form, u"mitA", u"A", 0);
  EXPECT_EQ(entry_ids(form), std::vector<std::u16string>{u"mitA"});
  EXPECT_FALSE(item->wants_focus());
  item->set_visible(false);
  EXPECT_TRUE(form.menu_items().empty());
  item->set_visible(false);
  item->set_visible(true);
  item->set_visible(true);
  EXPECT_EQ(entry_ids(form), std::vector<std::u16string>{u"mitA"});
  item.reset();
  EXPECT_TRUE(form.menu_items().empty());

  // An item hidden right after construction leaves only the later item as an entry.
  ControlMenuItem hidden_first(form, u"mitB", u"B", 0);
  hidden_first.set_visible(false);
  ControlMenuItem other(form, u"mitC", u"C", 0);
  EXPECT_EQ(entry_ids(form), std::vector<std::u16string>{u"mitC"});
}

// Entries sort by order. Equal orders keep creation order (mitOne, then mitOneToo). The button,
// created first, still comes last because its order is its z order plus 1000000, which exceeds
// 999999. For an item, get_order equals its z order.
TEST(ControlMenuItem, entries_are_sorted_by_order_and_button_entries_follow_every_item) {
  Engine engine(menu_test::kSmartphone);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  skinner::ControlButton button(form, u"btnA15", skinner::Mode::named);
  ControlMenuItem late(form, u"mitLate", u"Late", 999999);
  ControlMenuItem five(form, u"mitFive", u"Five", 5);
  ControlMenuItem first_one(form, u"mitOne", u"One", 1);
  ControlMenuItem second_one(form, u"mitOneToo", u"One too", 1);
  EXPECT_EQ(entry_ids(form), (std::vector<std::u16string>{u"mitOne", u"mitOneToo", u"mitFive", u"mitLate", u"btnA15"}));
  EXPECT_EQ(five.get_order(), 5);
  EXPECT_EQ(five.z_order(), 5);
}

// A changed enabled state reaches the bar button only at the next refresh, when the menu manager
// updates.
TEST(ControlMenuItem, a_change_of_enabled_state_reaches_the_bar) {
  Engine engine(menu_test::kPocketOld);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  skinner::ControlMenuMain menu(form, u"menu", skinner::Mode::named);
  ControlMenuItem item(form, u"mitA", u"A", 0);
  menu_test::refresh(form);
  ASSERT_EQ(menu_test::bar_buttons(form).size(), 1u);
  item.set_enabled(false);
  menu_test::refresh(form);
  // at(0) throws if the bar lost its button, which fails the test instead of reading past the end.
  EXPECT_EQ(menu_test::bar_buttons(form).at(0).state & TBSTATE_ENABLED, 0);
  item.set_enabled(true);
  menu_test::refresh(form);
  EXPECT_EQ(menu_test::bar_buttons(form).at(0).state & TBSTATE_ENABLED, TBSTATE_ENABLED);
}

// The caption comes from the language file by id ("mitClose" gives "Close it"), not from the
// constructor's "Close". The disabled, checked, separator and image state is copied into the
// record as set.
TEST(ControlMenuItem, the_record_carries_the_items_state_and_the_item_as_target) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  skinner::Form form(nullptr, engine.properties(), u"FormTest", &recorder);
  ControlMenuItem item(form, u"mitClose", u"Close", 3, skinner::kBindingOk, u"Ctrl+W");
  item.set_checked(true);
  item.set_separator_after(true);
  item.set_image_index(2);
  item.set_enabled(false);
  skinner::MenuItemRecord record;
  item.get_record(record);
  EXPECT_EQ(record.id, u"mitClose");
  EXPECT_EQ(record.caption, u"Close it");
  EXPECT_EQ(record.shortcut, u"Ctrl+W");
  EXPECT_EQ(record.target, &item);
  EXPECT_FALSE(record.enabled);
  EXPECT_TRUE(record.checked);
  EXPECT_TRUE(record.separator_after);
  EXPECT_FALSE(record.sub_menu);
  EXPECT_EQ(record.image_index, 2);
  EXPECT_EQ(item.get_binding(), skinner::kBindingOk);

  // The item's command reaches the form; a plain item asks for no entries.
  record.target->on_command(record.id);
  EXPECT_EQ(recorder.commands, std::vector<std::u16string>{u"mitClose"});
  // A plain item does not call on_menu_fill; only a popup item asks the listener for children,
  // passing its own id.
  item.fill_sub_menu(record);
  EXPECT_TRUE(recorder.fills.empty());

  skinner::ControlMenuItemPopup popup(form, u"mitMore", u"", 0);
  popup.get_record(record);
  EXPECT_TRUE(record.sub_menu);
  // With an empty caption and no translation, the id is used as the caption.
  EXPECT_EQ(record.caption, u"mitMore");  // no caption: the id
  popup.fill_sub_menu(record);
  EXPECT_EQ(recorder.fills, std::vector<std::u16string>{u"mitMore"});
}

// The caption is looked up by id in the current language on each call, so loading another language
// changes it without touching the item.
TEST(ControlMenuItem, captions_follow_a_change_of_language) {
  Engine engine(menu_test::kSmartphone);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  ControlMenuItem item(form, u"mitClose", u"Close", 0, skinner::kBindingOk);
  EXPECT_EQ(item.get_caption(), u"Close it");
  platform::testing::write_host(engine.device().host("\\Program Files\\Bellwick\\de.lng"), "mitClose Schliessen\r\n");
  ASSERT_TRUE(engine.properties().load_language(u"\\Program Files\\Bellwick\\de.lng"));
  EXPECT_EQ(item.get_caption(), u"Schliessen");
}

// The main menu registers with the form when constructed and unregisters when destroyed. It wants
// no focus and does not claim even its own position in hit tests.
TEST(ControlMenuMain, it_is_the_forms_main_menu_while_it_lives) {
  Engine engine(menu_test::kPocketOld);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  {
    skinner::ControlMenuMain menu(form, u"menu", skinner::Mode::named);
    EXPECT_EQ(form.main_menu(), &menu);
    EXPECT_FALSE(menu.wants_focus());
    EXPECT_FALSE(menu.hit_test(menu.position()));
  }
  EXPECT_EQ(form.main_menu(), nullptr);
}

TEST(ControlMenuMainDeathTest, a_second_main_menu_is_fatal) {
  skin_test::FastDeathTests fast;
  Engine engine(menu_test::kPocketOld);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  skinner::ControlMenuMain menu(form, u"menu", skinner::Mode::named);
  // The second main menu runs in the death test's child process. The exit code 3 and a fatal line
  // naming Form::register_menu_main must both match.
  EXPECT_EXIT(skinner::ControlMenuMain(form, u"second", skinner::Mode::code), ::testing::ExitedWithCode(3),
              skin_test::literally(skin_test::fatal_line("Form::register_menu_main", "Menu main is already exists")));
}

}  // namespace
