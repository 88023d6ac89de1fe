// The Done and Cancel commands that close each settings form: Done applies the form's choices
// first, Cancel leaves everything as it was.
#pragma once

#include <string>

#include "skin/Form.h"

template <class Apply>
bool apply_or_cancel(skinner::Form& form, const std::u16string& command, Apply apply) {
  if (command == u"mitApply")
    apply();
  else if (command != u"mitCancel")
    return false;
  form.close();
  return true;
}
