// What both menu managers and the button parts need of a form's menu entries: the two soft-key
// trees, the text a key shows, and whether a form or a command's target still lives (a popup
// runs a message loop, in which forms and controls may go away).
#pragma once

#include <string>

#include "skin/menu/MenuManager.h"

namespace skinner {

class Form;
class Listener;

enum class SoftKey { left, right };

inline constexpr std::u16string_view kTreeRootId = u"#FakeId#";

// The key's entries as children of a kTreeRootId root. Left: the entries bound to
// kBindingOk. Right: the plain entries, then those bound to kBindingMenu, then (after a
// separator) those bound to kBindingTab. With `fill` the sub-menus get their entries.
MenuItemRecord soft_key_tree(Form& form, SoftKey key, bool fill);

// The key's text for its unfilled tree: the single entry's caption, the form's language text
// for the key when there are more, empty when there are none.
std::u16string soft_key_caption(Form& form, SoftKey key, const MenuItemRecord& tree);

// Whether the form is still one of the live forms.
bool is_live_form(const Form* form);

// Whether the listener is a live form, a container or a control inside one, or the listener a
// form or container passes its events to (null is not); commands go only to such targets.
bool is_live_listener(const Listener* listener);

// Sends the command to the target when it still lives.
void send_command(Listener* target, const std::u16string& id);

}  // namespace skinner
