// The box that tells the user a change could not be saved to the device.
#pragma once

#include <string_view>

#include "skin/Form.h"

// Shows the box over the form, its title and text in the skin's language (the texts given
// where the language has none).
void report_not_saved(skinner::Form& over, std::u16string_view title_key, std::u16string_view title,
                      std::u16string_view text_key, std::u16string_view text);
