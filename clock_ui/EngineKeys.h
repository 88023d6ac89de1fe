// The clock's engine keys: the keys its controls are bound to ("Bind" in a skin) and that
// the application maps the keyboard onto, their skin names and the short text a
// Smartphone shows beside a button to say which key clicks it.
#pragma once

#include <span>
#include <string_view>

#include "skin/core/Layout.h"

namespace skinner {

namespace engine_keys {
enum : int {
  NONE = 0,
  SHIFT,
  CTRL,
  ALT,
  LEFT,
  RIGHT,
  UP,
  DOWN,
  ESC,
  ENTER,
  SPACE,
  BACKSPACE,
  DEL,
  INSERT,
  HOME,
  END,
  PAGE_DOWN,
  PAGE_UP,
  TAB,
  CONTEXT_MENU,
  LETTER_A = 20,  // to LETTER_A + 25, "Z"
  DIGIT_0 = 46,   // to DIGIT_0 + 9, "9"
  STAR = 56,
  HASH,
  CALL_MAKE,
  CALL_END,
  SLIDE,
  SOFT_LEFT,
  SOFT_RIGHT,
  VOLUME_UP,
  VOLUME_DOWN,
  COUNT
};
}  // namespace engine_keys

// Every engine key with its name, in value order: "None", "Shift", ... "VOLUME_DOWN".
std::span<const NamedValue> engine_key_names();
// The key a skin names; names are matched exactly, an unknown one is 0 ("None").
int parse_engine_key(std::u16string_view name);
// What the hint beside a bound button shows: a digit, "*" and "#" themselves, "C" for
// Backspace, "L" and "R" for the soft keys; empty for any other key.
std::u16string_view engine_key_hint(int key);

}  // namespace skinner
