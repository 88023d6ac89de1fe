/*
 * Translates the title and text through the form's properties, the given texts serving as
 * fallbacks, and shows them in the form window's message box.
 */
#include "settings_app/ReportNotSaved.h"

#include "skin/FormImpl.h"
#include "skin/Properties.h"

void report_not_saved(skinner::Form& over, std::u16string_view title_key, std::u16string_view title,
                      std::u16string_view text_key, std::u16string_view text) {
  const skinner::Properties& properties = over.properties();
  over.window().message_box(properties.translate(title_key, title), properties.translate(text_key, text));
}
