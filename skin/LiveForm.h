// The open forms of the program, in the order they opened. A form registers itself for its
// lifetime, so that a change of skin or language can make every form reread its texts and
// properties.
#pragma once

#include <vector>

namespace skinner {

class Properties;

class LiveForm {
 public:
  virtual ~LiveForm() = default;
  // The holder whose skin and language the form reads.
  virtual const Properties* holder() const = 0;
  // Rereads the form's properties and texts.
  virtual void load() = 0;
};

void register_live_form(LiveForm& form);
void unregister_live_form(LiveForm& form);
const std::vector<LiveForm*>& live_forms();

}  // namespace skinner
