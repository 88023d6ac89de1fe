// The Pocket PC menu bar: buttons from the form's entries (old bar) or the two soft buttons
// (new bar), commands numbered from 100, drop-down menus filled as they open, the program-wide
// pools of bar templates, the toolbar bitmaps and showing or hiding the bar.
#include <gtest/gtest.h>

#include <set>

#include "platform/shell/Resources.h"
#include "skin/controls/ControlButton.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/menu/EngineResources.h"
#include "skin/menu/MenuManagerImplPocket.h"
#include "skin/menu/PopupMenu.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using menu_test::describe;
using menu_test::Engine;
using menu_test::Recorder;
using skinner::ControlMenuItem;
using skinner::ControlMenuItemPopup;
using skinner::MenuManagerImplPocket;
namespace hooks = platform::shell::testing;

// A form with a main menu (so that its window keeps the bar up to date).
struct MenuForm {
  // Constructing the main menu is what makes the form window rebuild the bar during refresh.
  MenuForm(Engine& engine, Recorder* recorder, const char16_t* name = u"FormTest")
      : form(nullptr, engine.properties(), name, recorder), menu(form, u"menu", skinner::Mode::named) {
    SetForegroundWindow(form.hwnd());
  }
  // The reference dynamic_cast throws std::bad_cast if the form's manager is not the Pocket kind.
  MenuManagerImplPocket& manager() { return dynamic_cast<MenuManagerImplPocket&>(form.window().menu_manager()); }
  // Null while the form has no bar.
  HWND bar() { return menu_test::bar_of(form); }

  skinner::Form form;
  skinner::ControlMenuMain menu;
};

// The caption equals the id, so choose_by_captions can pick a child by its id.
skinner::MenuItemRecord entry(const char16_t* id, skinner::Listener* target) {
  skinner::MenuItemRecord record;
  record.id = id;
  record.caption = id;
  record.target = target;
  return record;
}

// The children the recorder adds to a sub-menu entry.
void fill_with(Recorder& recorder, skinner::Listener* target, std::vector<const char16_t*> ids) {
  // Captures `ids` by value so the lambda outlives the caller's vector. Children are added on each
  // fill call, so every opening gets fresh entries.
  recorder.fill = [target, ids](skinner::Control*, skinner::MenuItemRecord& record) {
    for (const char16_t* id : ids) record.children.push_back(entry(id, target));
  };
}

// Buttons follow entry order. mitApply (order 0) gets 100 and mitClose (order 1) gets 101, and the
// "&" is dropped from the shown text. command_count is one past the last command in use, here 102.
TEST(PocketMenuBar, old_bar_buttons_carry_commands_from_100_to_their_entries_targets) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItem close(f.form, u"mitClose", u"Close", 1, skinner::kBindingOk);
  ControlMenuItem apply(f.form, u"mitApply", u"&Apply", 0);
  menu_test::refresh(f.form);
  const auto buttons = menu_test::bar_buttons(f.form);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].command, 100);
  EXPECT_EQ(buttons[0].text, u"Apply");
  EXPECT_EQ(buttons[1].command, 101);
  EXPECT_EQ(buttons[1].text, u"Close it");
  EXPECT_EQ(f.manager().command_count(), 102u);

  // Bar index 1 is mitClose's button, so its id reaches the listener as a command.
  ASSERT_TRUE(hooks::press_bar_button(f.bar(), 1));
  menu_test::pump();
  EXPECT_EQ(recorder.commands, std::vector<std::u16string>{u"mitClose"});

  recorder.commands.clear();
  // Ignored ids: 1 and 99 are below the range, 102 and 103 are past it, and 1 << 16 | 100 has a
  // nonzero high word even though its low word is 100.
  for (WPARAM ignored : {WPARAM{1}, WPARAM{99}, WPARAM{102}, WPARAM{103}, WPARAM{1 << 16 | 100}})
    SendMessageW(f.form.hwnd(), WM_COMMAND, ignored, 0);
  EXPECT_TRUE(recorder.commands.empty());
  SendMessageW(f.form.hwnd(), WM_COMMAND, 100, 0);
  EXPECT_EQ(recorder.commands, std::vector<std::u16string>{u"mitApply"});
}

// A disabled bar button cannot be pressed either.
TEST(PocketMenuBar, a_disabled_entry_is_a_disabled_button_after_the_next_update) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItem apply(f.form, u"mitApply", u"Apply", 0);
  menu_test::refresh(f.form);
  EXPECT_EQ(menu_test::bar_buttons(f.form).at(0).state & TBSTATE_ENABLED, TBSTATE_ENABLED);
  apply.set_enabled(false);
  menu_test::refresh(f.form);
  EXPECT_EQ(menu_test::bar_buttons(f.form).at(0).state & TBSTATE_ENABLED, 0);
  EXPECT_FALSE(hooks::press_bar_button(f.bar(), 0));
}

// A popup entry becomes a drop-down button holding a menu, but it is not filled at refresh. Each
// press fills it anew: two bar commands (100, 101) plus two children (102, 103) give 104 both
// times, so children are renumbered from the same point rather than accumulating.
TEST(PocketMenuBar, a_drop_down_is_filled_afresh_each_time_it_opens) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItemPopup more(f.form, u"mitMore", u"More", 0);
  ControlMenuItem close(f.form, u"mitClose", u"Close", 1);
  fill_with(recorder, &f.form, {u"mitX", u"mitY"});
  menu_test::refresh(f.form);
  const auto buttons = menu_test::bar_buttons(f.form);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].style & TBSTYLE_DROPDOWN, TBSTYLE_DROPDOWN);
  EXPECT_TRUE(buttons[0].menu);
  EXPECT_TRUE(recorder.fills.empty());

  hooks::set_menu_chooser(hooks::choose_by_captions({u"mitY"}));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(hooks::press_bar_button(f.bar(), 0));
    menu_test::pump();
    EXPECT_EQ(describe(hooks::shown_menus().back().entries), "mitX mitY");
    EXPECT_EQ(f.manager().command_count(), 104u);
  }
  EXPECT_EQ(recorder.commands, (std::vector<std::u16string>{u"mitY", u"mitY"}));
  // The bar's own command still reaches its entry.
  SendMessageW(f.form.hwnd(), WM_COMMAND, 101, 0);
  EXPECT_EQ(recorder.commands.back(), u"mitClose");
}

// The chooser runs while the menu is open and forces a rebuild. The open menu must still hold its
// two items, but the choice made in it is dropped, since it names commands of entries that no
// longer exist.
TEST(PocketMenuBar, a_rebuild_while_a_drop_down_is_open_leaves_its_menu_usable) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItemPopup more(f.form, u"mitMore", u"More", 0);
  fill_with(recorder, &f.form, {u"mitX", u"mitY"});
  menu_test::refresh(f.form);
  // A message handled while the menu is open marks the bar dirty and the form window rebuilds it.
  const HMENU open_menu = menu_test::bar_buttons(f.form).at(0).menu;
  bool still_a_menu = false;
  hooks::set_menu_chooser([&](const hooks::ShownMenu& menu) {
    f.manager().mark_dirty();
    f.manager().update(f.form);
    // Read inside the chooser, because by the time the press returns the rebuilt bar holds a new
    // menu.
    still_a_menu = GetMenuItemCount(open_menu) == 2;
    return hooks::choose_by_captions({u"mitY"})(menu);
  });
  ASSERT_TRUE(hooks::press_bar_button(f.bar(), 0));
  menu_test::pump();
  EXPECT_TRUE(still_a_menu);
  // The choice belongs to entries that are gone.
  EXPECT_TRUE(recorder.commands.empty());
  hooks::set_menu_chooser(hooks::choose_by_captions({u"mitY"}));
  ASSERT_TRUE(hooks::press_bar_button(f.bar(), 0));
  menu_test::pump();
  EXPECT_EQ(recorder.commands, std::vector<std::u16string>{u"mitY"});
}

// With no children after filling, the dismissed drop-down acts as a plain entry and sends its own
// id as the command.
TEST(PocketMenuBar, a_drop_down_that_gets_no_entries_acts_as_a_plain_entry) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItemPopup more(f.form, u"mitMore", u"More", 0);
  menu_test::refresh(f.form);
  hooks::set_menu_chooser(hooks::dismiss_menus());
  ASSERT_TRUE(hooks::press_bar_button(f.bar(), 0));
  menu_test::pump();
  EXPECT_EQ(recorder.commands, std::vector<std::u16string>{u"mitMore"});
}

// A popup opened by the form through show_popup_menu returns its choice directly. The bar's
// manager neither fills it nor turns the choice into a command.
TEST(PocketMenuBar, popup_menus_the_form_opens_itself_are_left_alone) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItemPopup more(f.form, u"mitMore", u"More", 0);
  fill_with(recorder, &f.form, {u"mitX"});
  menu_test::refresh(f.form);
  skinner::MenuItemRecord root;
  root.children.push_back(entry(u"own", &f.form));
  hooks::set_menu_chooser(hooks::choose_by_captions({u"own"}));
  // Alignment 0 and 0 put the menu's left and top at the point.
  const auto [id, target] = skinner::show_popup_menu(f.form, root, {10, 10}, 0, 0);
  EXPECT_EQ(id, u"own");
  EXPECT_EQ(target, &f.form);
  EXPECT_EQ(describe(hooks::shown_menus().back().entries), "own");
  EXPECT_TRUE(recorder.fills.empty());
}

// The new bar always has two buttons, empty and disabled while there are no entries. The OK-bound
// entry becomes the left button, not a drop-down. The right button is a drop-down captioned "Menu"
// listing the unbound entry and then the Menu-bound one ("First Second").
TEST(PocketMenuBar, the_new_bar_has_the_two_soft_keys_of_a_smartphone) {
  Engine engine(menu_test::kPocketNew);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  menu_test::refresh(f.form);
  auto buttons = menu_test::bar_buttons(f.form);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].text, u"");
  EXPECT_EQ(buttons[0].state & TBSTATE_ENABLED, 0);
  EXPECT_EQ(buttons[1].state & TBSTATE_ENABLED, 0);

  ControlMenuItem close(f.form, u"mitClose", u"Close", 0, skinner::kBindingOk);
  ControlMenuItem first(f.form, u"mitFirst", u"First", 0);
  ControlMenuItem second(f.form, u"mitSecond", u"Second", 0, skinner::kBindingMenu);
  menu_test::refresh(f.form);
  buttons = menu_test::bar_buttons(f.form);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].text, u"Close it");
  EXPECT_EQ(buttons[0].style & TBSTYLE_DROPDOWN, 0);
  EXPECT_EQ(buttons[1].text, u"Menu");
  EXPECT_EQ(buttons[1].style & TBSTYLE_DROPDOWN, TBSTYLE_DROPDOWN);

  // The soft keys press the two buttons.
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Second"}));
  // F2 opens the right button's menu, where "Second" is chosen. F1 then presses the left button,
  // giving mitClose.
  menu_test::press(VK_F2);
  EXPECT_EQ(describe(hooks::shown_menus().back().entries), "First Second");
  menu_test::press(VK_F1);
  EXPECT_EQ(recorder.commands, (std::vector<std::u16string>{u"mitSecond", u"mitClose"}));
}

// The left soft button mirrors the OK button's current text and enabled state at each refresh.
// Pressing F1 reaches the listener as that button's click, not as a command.
TEST(PocketMenuBar, a_new_bar_soft_button_follows_its_buttons_text_and_enabled_state) {
  Engine engine(menu_test::kPocketNew);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  skinner::ControlButton ok(f.form, u"btnA14", skinner::Mode::named);
  menu_test::refresh(f.form);
  auto left = menu_test::bar_buttons(f.form).at(0);
  EXPECT_EQ(left.text, u"OK");
  EXPECT_EQ(left.state & TBSTATE_ENABLED, TBSTATE_ENABLED);
  ok.set_text(u"Done");
  ok.set_enabled(false);
  menu_test::refresh(f.form);
  left = menu_test::bar_buttons(f.form).at(0);
  EXPECT_EQ(left.text, u"Done");
  EXPECT_EQ(left.state & TBSTATE_ENABLED, 0);
  ok.set_enabled(true);
  menu_test::refresh(f.form);
  menu_test::press(VK_F1);
  ASSERT_EQ(recorder.clicks.size(), 1u);
  EXPECT_EQ(recorder.clicks[0], &ok);
}

// Each style has a fixed pool of bar template ids. Five forms take all of them and leave the free
// list empty, and destroying the forms returns all five. Only the new style logs creating soft
// buttons.
TEST(PocketMenuBar, each_bar_holds_a_template_of_its_style_and_gives_it_back) {
  for (const menu_test::PlatformProfile* profile : {&menu_test::kPocketOld, &menu_test::kPocketNew}) {
    SCOPED_TRACE(profile->name);
    const bool new_style = profile == &menu_test::kPocketNew;
    const auto& ids = new_style ? MenuManagerImplPocket::kNewBarIds : MenuManagerImplPocket::kOldBarIds;
    Engine engine(*profile);
    engine.device().set_log(true);
    std::set<UINT> taken;
    {
      // The inner scope destroys the forms, and so their managers, before the free list is checked
      // again.
      std::vector<std::unique_ptr<MenuForm>> forms;
      for (int i = 0; i < 5; ++i) {
        forms.push_back(std::make_unique<MenuForm>(engine, nullptr));
        menu_test::refresh(forms.back()->form);
        taken.insert(forms.back()->manager().bar_id());
      }
      EXPECT_EQ(taken, std::set<UINT>(ids.begin(), ids.end()));
      EXPECT_TRUE(MenuManagerImplPocket::free_bar_ids(new_style).empty());
    }
    EXPECT_EQ(MenuManagerImplPocket::free_bar_ids(new_style).size(), 5u);
    const std::string log = engine.device().log_text();
    for (UINT id : ids) {
      EXPECT_NE(log.find("MenuManagerImplPocket::build() creating " + std::to_string(id) + "\n"), std::string::npos);
      EXPECT_NE(log.find("~MenuManagerImplPocket() returning id" + std::to_string(id) + "\n"), std::string::npos);
    }
    EXPECT_EQ(log.find("MenuManagerImplPocket::build() creating softbuttons\n") != std::string::npos, new_style);
  }
}

// The sixth form of one style finds its pool empty, which ends the process with code 3 and the
// quoted fatal line.
TEST(PocketMenuBarDeathTest, a_sixth_bar_of_one_style_is_fatal) {
  skin_test::FastDeathTests fast;
  Engine engine(menu_test::kPocketOld);
  EXPECT_EXIT(
      {
        std::vector<std::unique_ptr<MenuForm>> forms;
        for (int i = 0; i < 6; ++i) {
          forms.push_back(std::make_unique<MenuForm>(engine, nullptr));
          menu_test::refresh(forms.back()->form);
        }
      },
      ::testing::ExitedWithCode(3),
      skin_test::literally(
          skin_test::fatal_line("ControlMenuMainImpl", "Add more tolbar ids to the resource file! :)")));
}

// With the resource table unregistered, every bar creation fails. Seven attempts exceed the five
// ids, yet all five stay free and bar_id stays 0, so a failed creation gives its id back.
// Registering again lets the next rebuild take one id.
TEST(PocketMenuBar, failed_bar_creations_do_not_use_up_the_templates) {
  Engine engine(menu_test::kPocketOld);
  engine.device().set_log(true);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  platform::resources::unregister_table(skinner::engine_module());
  for (int attempt = 0; attempt < 7; ++attempt) {
    f.manager().mark_dirty();
    menu_test::refresh(f.form);
    EXPECT_FALSE(f.bar());
  }
  EXPECT_EQ(MenuManagerImplPocket::free_bar_ids(false).size(), 5u);
  EXPECT_EQ(f.manager().bar_id(), 0u);
  EXPECT_NE(engine.device().log_text().find("ERROR: SHCreateMenuBar failed\n"), std::string::npos);

  skinner::register_engine_resources(skinner::engine_module());
  f.manager().mark_dirty();
  menu_test::refresh(f.form);
  EXPECT_TRUE(f.bar());
  EXPECT_EQ(MenuManagerImplPocket::free_bar_ids(false).size(), 4u);
}

TEST(PocketMenuBar, the_bar_waits_for_the_form_to_leave_full_screen_and_follows_set_visible) {
  Engine engine(menu_test::kPocketOld);
  Recorder recorder;
  MenuForm f(engine, &recorder);
  ControlMenuItem apply(f.form, u"mitApply", u"Apply", 0);
  // In full screen no bar is built at refresh; leaving full screen lets the next refresh build it
  // visible.
  f.form.set_full_screen(true);
  menu_test::refresh(f.form);
  EXPECT_FALSE(f.bar());
  f.form.set_full_screen(false);
  menu_test::refresh(f.form);
  ASSERT_TRUE(f.bar());
  EXPECT_TRUE(IsWindowVisible(f.bar()));

  engine.device().set_log(true);
  f.manager().set_visible(f.form, false);
  EXPECT_FALSE(IsWindowVisible(f.bar()));
  f.manager().set_visible(f.form, true);
  EXPECT_TRUE(IsWindowVisible(f.bar()));
  f.form.window().menu_manager().update(f.form);
  // The log must match exactly, so any line added to set_visible or update makes this comparison
  // fail.
  EXPECT_EQ(engine.device().log_text(),
            "@@@4_1 0\n@@@4_3\nMenuManagerImplPocket::set_visible=0\n"
            "@@@4_1 1\n@@@4_2\n@@@4_3\nMenuManagerImplPocket::set_visible=1\n"
            "wince_bug_resource_id=-1 text=Apply id=mitApply\n");
}

// Bitmaps of 3 images of 16 pixels and 2 of 32 pixels, so the one loaded shows by its count.
platform::resources::Table table_with_bitmaps(bool with_96, bool with_192) {
  // Starts from the engine's own table but clears its bitmaps, so only the strips set below can be
  // loaded.
  platform::resources::Table table = skinner::engine_resource_table();
  table.bitmaps.clear();
  // A solid strip of width times height pixels. 48 by 16 holds three 16-pixel images and 64 by 32
  // holds two 32-pixel images.
  const auto strip = [](int width, int height) {
    return platform::resources::Pixels{
        width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xFF00FF00)};
  };
  if (with_96) table.bitmaps[MenuManagerImplPocket::kBitmap96] = strip(48, 16);
  if (with_192) table.bitmaps[MenuManagerImplPocket::kBitmap192] = strip(64, 32);
  return table;
}

// The 240x320 device loads the 16-pixel strip (3 images), and the 480x640 one loads the 32-pixel
// strip (2). Without the 32-pixel strip the large device falls back to the 16-pixel one. Without
// the 16-pixel strip the small device loads nothing (0 images) and logs the failure.
TEST(PocketMenuBar, the_old_bar_loads_the_bitmap_of_the_screens_dpi) {
  struct Case {
    const menu_test::PlatformProfile* profile;
    bool with_96;
    bool with_192;
    int images;
    const char* log;
  };
  const Case cases[] = {
      {&menu_test::kPocketOld, true, true, 3, ""},
      {&menu_test::kPocketBig, true, true, 2, ""},
      {&menu_test::kPocketBig, true, false, 3, ""},
      {&menu_test::kPocketOld, false, true, 0, "ERROR: LoadBitmap failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile->name) + " " + std::to_string(c.with_96) + std::to_string(c.with_192));
    Engine engine(*c.profile);
    // The engine registers its own table with its first menu manager; this test's goes after it.
    skinner::create_menu_manager();
    platform::resources::register_table(skinner::engine_module(), table_with_bitmaps(c.with_96, c.with_192));
    engine.device().set_log(true);
    {
      Recorder recorder;
      MenuForm f(engine, &recorder);
      ControlMenuItem first(f.form, u"mitFirst", u"First", 0);
      ControlMenuItem last(f.form, u"mitLast", u"Last", 1);
      first.set_image_index(1);
      last.set_image_index(3);
      menu_test::refresh(f.form);
      EXPECT_EQ(f.manager().image_count(), c.images);
      const auto buttons = menu_test::bar_buttons(f.form);
      ASSERT_EQ(buttons.size(), 2u);
      // Image index 1 exists only when there are at least two images; with 0 images it falls back
      // to I_IMAGENONE.
      EXPECT_EQ(buttons[0].image, c.images > 1 ? f.manager().first_image() + 1 : I_IMAGENONE);
      // Index 3 is past every strip's last image (0 to 2 at most), so it always gets no image and
      // an error line.
      EXPECT_EQ(buttons[1].image, I_IMAGENONE);
      const std::string log = engine.device().log_text();
      EXPECT_NE(log.find("MenuManagerImplPocket::build() loading bitmaps\n"), std::string::npos);
      if (*c.log) {
        EXPECT_NE(log.find(c.log), std::string::npos);
      }
      EXPECT_EQ(log.find("Using bitmap with wince_bug_resource_id=1\n") != std::string::npos, c.images > 1);
      EXPECT_NE(log.find("ERROR: invalid toolbar image requested. wince_bug_resource_id=3\n"), std::string::npos);
    }
    // Puts the engine's own table back so the next case starts from it.
    skinner::register_engine_resources(skinner::engine_module());
  }
}

}  // namespace
