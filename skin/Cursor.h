// The mouse cursor a skin names for a control ("Cursor"): one of the system cursors.
#pragma once

#include <string_view>

#include "win32/window.h"

namespace skinner {

class Cursor final {
 public:
  Cursor() = default;

  // The system cursor of a name of the table ("ARROW", "IBEAM", "WAIT", "SIZENWSE",
  // "SIZENESW", "SIZEWE", "SIZENS", "SIZEALL", "NO", "HAND", "APPSTARTING", "HELP", exact
  // case); no cursor for any other name.
  static Cursor parse(std::u16string_view name);

  // Makes the cursor current; the arrow when there is none.
  void apply() const;

  HCURSOR handle() const { return handle_; }
  bool empty() const { return handle_ == nullptr; }

 private:
  explicit Cursor(HCURSOR handle) : handle_(handle) {}

  HCURSOR handle_ = nullptr;
};

}  // namespace skinner
