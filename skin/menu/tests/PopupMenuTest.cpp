// Popup menus built from entry trees: what the platform menu holds, what a choice returns, the
// alignment flags, and a target that goes away while the menu is open.
#include <gtest/gtest.h>

#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/PopupMenu.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using menu_test::describe;
using menu_test::Engine;
using skinner::MenuItemRecord;
namespace hooks = platform::shell::testing;

// Tests that show_popup_menu turns a MenuItemRecord tree into one platform popup owned by the form
// and maps the user's choice back to an id and target. It also tests that append_menu_items
// appends a tree's leaves to lists of ids and targets that the caller owns. leaf makes a record
// whose id and caption are the same string. The fixture's tree gives each flag a case. Every
// showing first installs a chooser hook, which answers the menu in place of a user, and
// shown_menus then reports the entries, owner, flags and screen point that were built.
MenuItemRecord leaf(const char16_t* id, skinner::Listener* target) {
  MenuItemRecord record;
  record.id = id;
  record.caption = id;
  record.target = target;
  return record;
}

// Members are built in declaration order: the engine first, because the form reads its properties,
// then the form, which both menu items take as their parent.
class PopupMenu : public ::testing::Test {
 protected:
  PopupMenu() : form_(nullptr, engine_.properties(), u"FormTest") {}

  // Open, Grey (disabled), Tick (checked, separator after), Sub [One, Two], Last (shortcut,
  // separator after).
  MenuItemRecord tree() {
    MenuItemRecord root;
    root.children.push_back(leaf(u"Open", &open_));
    root.children.push_back(leaf(u"Grey", &form_));
    root.children.back().enabled = false;
    root.children.push_back(leaf(u"Tick", &form_));
    root.children.back().checked = true;
    root.children.back().separator_after = true;
    MenuItemRecord sub = leaf(u"Sub", &form_);
    sub.children.push_back(leaf(u"One", &form_));
    sub.children.push_back(leaf(u"Two", &two_));
    root.children.push_back(sub);
    root.children.push_back(leaf(u"Last", &form_));
    root.children.back().shortcut = u"Ctrl+L";
    root.children.back().separator_after = true;
    return root;
  }

  // Installs the chooser, then shows a fresh tree() at client point (12, 34) with the given
  // alignment indexes. The result is the chosen leaf's id and target.
  std::pair<std::u16string, skinner::Listener*> show(hooks::MenuChooser chooser, int h = 0, int v = 0) {
    hooks::set_menu_chooser(std::move(chooser));
    return skinner::show_popup_menu(form_, tree(), {12, 34}, h, v);
  }

  Engine engine_{menu_test::kPocketOld};
  skinner::Form form_;
  skinner::ControlMenuItem open_{form_, u"mitOpen", u"Open", 0};
  skinner::ControlMenuItem two_{form_, u"mitTwo", u"Two", 0};
};

TEST_F(PopupMenu, the_platform_menu_holds_the_tree_with_its_flags_separators_and_shortcuts) {
  show(hooks::dismiss_menus());
  const auto shown = hooks::shown_menus();
  ASSERT_EQ(shown.size(), 1u);
  // In describe's notation, ~ marks a disabled entry, * a checked one, - a separator and [..] a
  // sub-menu. Last's separator_after leaves no trailing separator.
  EXPECT_EQ(describe(shown[0].entries), "Open Grey~ Tick* - Sub[One Two] Last");
  EXPECT_EQ(shown[0].entries.back().shortcut, u"Ctrl+L");
  EXPECT_EQ(shown[0].owner, form_.hwnd());
}

TEST_F(PopupMenu, a_choice_returns_its_id_and_target_and_anything_else_returns_nothing) {
  using Result = std::pair<std::u16string, skinner::Listener*>;
  // Captions are followed as a path, so Sub then Two reaches the nested leaf and returns its own
  // target, two_.
  EXPECT_EQ(show(hooks::choose_by_captions({u"Sub", u"Two"})), (Result{u"Two", &two_}));
  EXPECT_EQ(show(hooks::choose_by_captions({u"Open"})), (Result{u"Open", &open_}));
  EXPECT_EQ(show(hooks::dismiss_menus()), (Result{u"", nullptr}));
  // Grey is disabled and Sub only opens its sub-menu, so neither yields a command. Like a
  // dismissal, each gives an empty id and a null target.
  EXPECT_EQ(show(hooks::choose_by_captions({u"Grey"})), (Result{u"", nullptr}));
  EXPECT_EQ(show(hooks::choose_by_captions({u"Sub"})), (Result{u"", nullptr}));
}

TEST_F(PopupMenu, the_alignment_indexes_choose_the_tracking_flags_at_the_point_on_the_screen) {
  const UINT horizontal[] = {TPM_LEFTALIGN, TPM_CENTERALIGN, TPM_RIGHTALIGN};
  const UINT vertical[] = {TPM_TOPALIGN, TPM_VCENTERALIGN, TPM_BOTTOMALIGN};
  // The expected point is the same client point converted to screen coordinates.
  POINT screen{12, 34};
  ClientToScreen(form_.hwnd(), &screen);
  for (int h = 0; h < 3; ++h)
    for (int v = 0; v < 3; ++v) {
      show(hooks::dismiss_menus(), h, v);
      const auto shown = hooks::shown_menus().back();
      // Indexes 0, 1 and 2 pick left, centre and right, or top, centre and bottom. For h = 2 and v
      // = 0 the flags are TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_RETURNCMD.
      EXPECT_EQ(shown.flags, horizontal[h] | vertical[v] | TPM_RETURNCMD) << h << " " << v;
      EXPECT_EQ(shown.point.x, screen.x);
      EXPECT_EQ(shown.point.y, screen.y);
    }
}

TEST_F(PopupMenu, a_target_deleted_while_the_menu_is_open_is_not_returned) {
  auto doomed = std::make_unique<skinner::ControlMenuItem>(form_, u"mitDoomed", u"Doomed", 0);
  MenuItemRecord root;
  root.children.push_back(leaf(u"Doomed", doomed.get()));
  root.children.push_back(leaf(u"Kept", &open_));
  // The chooser built here deletes doomed while the menu is up and only then picks the caption, so
  // the object is already gone when the choice is mapped back.
  const auto choose_after_deleting = [&](const char16_t* caption) {
    return [&, caption](const hooks::ShownMenu& menu) {
      doomed.reset();
      return hooks::choose_by_captions({caption})(menu);
    };
  };
  hooks::set_menu_chooser(choose_after_deleting(u"Kept"));
  // Choosing Kept after the deletion still returns its target.
  EXPECT_EQ(skinner::show_popup_menu(form_, root, {0, 0}, 0, 0).second, &open_);

  doomed = std::make_unique<skinner::ControlMenuItem>(form_, u"mitDoomed", u"Doomed", 0);
  // The new Doomed object has a new address, so the record must point at it before the second
  // round.
  root.children[0].target = doomed.get();
  hooks::set_menu_chooser(choose_after_deleting(u"Doomed"));
  EXPECT_EQ(skinner::show_popup_menu(form_, root, {0, 0}, 0, 0),
            (std::pair<std::u16string, skinner::Listener*>{u"", nullptr}));
}

TEST_F(PopupMenu, an_empty_tree_shows_no_menu) {
  hooks::set_menu_chooser(hooks::dismiss_menus());
  // The root has no children, so nothing reaches the platform and the chooser is never asked.
  EXPECT_EQ(skinner::show_popup_menu(form_, MenuItemRecord{}, {0, 0}, 0, 0).second, nullptr);
  EXPECT_TRUE(hooks::shown_menus().empty());
}

TEST_F(PopupMenu, appended_entries_take_the_next_ids_of_the_lists) {
  std::vector<std::u16string> ids(100);
  std::vector<skinner::Listener*> targets(100);
  HMENU menu = CreatePopupMenu();
  // Both lists already hold 100 entries, so the leaves take indexes 100 onward: Open 100, Grey
  // 101, Tick 102, One 103, Two 104, Last 105. Sub opens a sub-menu and takes no index.
  skinner::append_menu_items(menu, tree(), ids, targets);
  // Every leaf takes an id, the disabled one and those of the sub-menu too.
  EXPECT_EQ(ids.size(), 106u);
  EXPECT_EQ(std::vector<std::u16string>(ids.begin() + 100, ids.end()),
            (std::vector<std::u16string>{u"Open", u"Grey", u"Tick", u"One", u"Two", u"Last"}));
  EXPECT_EQ(targets[104], &two_);
  EXPECT_EQ(GetMenuItemCount(menu), 6);  // five entries and one separator
  DestroyMenu(menu);
}

}  // namespace
