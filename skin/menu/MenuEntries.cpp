/*
 * Builds the soft-key menu trees from a form's menu entries, grouped by binding, and picks the
 * text a key shows. It also checks whether a form or listener is still among the live forms, so
 * commands sent after a message loop reach only objects that still exist. append_bound collects
 * the entries of one binding in the form's order, and contains walks a form's control tree for
 * is_live_listener.
 */
#include "skin/menu/MenuEntries.h"

#include <algorithm>

#include "skin/Container.h"
#include "skin/Control.h"
#include "skin/Form.h"
#include "skin/Properties.h"

namespace skinner {
namespace {

void append_bound(Form& form, std::u16string_view binding, bool fill, MenuItemRecord& tree) {
  // Filling a sub-menu may add or remove entries of the form: a copy is walked, and an entry
  // that has left meanwhile is skipped.
  const std::vector<MenuManager::Item*> items = form.menu_items();
  for (MenuManager::Item* item : items) {
    const std::vector<MenuManager::Item*>& now = form.menu_items();
    if (std::find(now.begin(), now.end(), item) == now.end()) continue;
    // Only entries whose binding matches exactly are appended, so the right key's three calls give
    // plain entries, then menu entries, then tab entries.
    if (item->get_binding() != binding) continue;
    MenuItemRecord record;
    item->get_record(record);
    if (fill && record.sub_menu) item->fill_sub_menu(record);
    tree.children.push_back(std::move(record));
  }
}

bool contains(const Container& container, const Listener* listener) {
  // A container counts as holding itself and the listener it passes events to; the loop then
  // descends into every child control that has a container of its own.
  if (listener == &container || (container.listener() && listener == container.listener())) return true;
  for (Control* control : container.children()) {
    if (listener == control) return true;
    if (const Container* inside = control->get_child_container())
      if (contains(*inside, listener)) return true;
  }
  return false;
}

}  // namespace

MenuItemRecord soft_key_tree(Form& form, SoftKey key, bool fill) {
  MenuItemRecord tree;
  tree.id = kTreeRootId;
  if (key == SoftKey::left) {
    append_bound(form, kBindingOk, fill, tree);
    return tree;
  }
  append_bound(form, u"", fill, tree);
  append_bound(form, kBindingMenu, fill, tree);
  const std::size_t before_tabs = tree.children.size();
  append_bound(form, kBindingTab, fill, tree);
  // Example: one plain entry, one menu entry and one tab entry give before_tabs 2 and size 3, so
  // children[1] gets the separator; with nothing before the tabs, or no tab entries, no separator
  // is set.
  if (before_tabs > 0 && before_tabs < tree.children.size()) tree.children[before_tabs - 1].separator_after = true;
  return tree;
}

std::u16string soft_key_caption(Form& form, SoftKey key, const MenuItemRecord& tree) {
  if (tree.children.empty()) return {};
  // One entry without children shows its own caption; a single entry whose record has children, or
  // several entries, get the form's translated key text with a fallback word.
  if (tree.children.size() == 1 && tree.children.front().children.empty()) return tree.children.front().caption;
  return key == SoftKey::left ? form.properties().translate(u"menuSoftButtonOk", u"Action")
                              : form.properties().translate(u"menuSoftButtonMenu", u"Menu");
}

bool is_live_form(const Form* form) {
  const std::vector<Form*>& forms = Form::all_forms();
  return std::find(forms.begin(), forms.end(), form) != forms.end();
}

bool is_live_listener(const Listener* listener) {
  if (!listener) return false;
  return std::any_of(Form::all_forms().begin(), Form::all_forms().end(),
                     [&](const Form* form) { return contains(*form, listener); });
}

void send_command(Listener* target, const std::u16string& id) {
  if (is_live_listener(target)) target->on_command(id);
}

}  // namespace skinner
