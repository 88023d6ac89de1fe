/*
 * Keeps the registry in a function-local static vector built on first use; unregistering erases
 * every entry equal to the form's address.
 */
#include "skin/LiveForm.h"

#include <algorithm>

namespace skinner {
namespace {

std::vector<LiveForm*>& forms() {
  static std::vector<LiveForm*> list;
  return list;
}

}  // namespace

void register_live_form(LiveForm& form) { forms().push_back(&form); }

void unregister_live_form(LiveForm& form) { std::erase(forms(), &form); }

const std::vector<LiveForm*>& live_forms() { return forms(); }

}  // namespace skinner
