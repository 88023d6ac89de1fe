/*
 * Shows a date in two frames, plain and highlighted, and only one of them is visible at a time
 * depending on the focus. The select button replaces the date with whatever a modal calendar
 * returns.
 */
#include "settings_app/alarm/PanelSelectFrame.h"

#include "settings_app/options/FormCalendar.h"
#include "skin/Properties.h"

using skinner::Mode;

PanelSelectFrame::PanelSelectFrame(skinner::Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode),
      text_(inner(), u"frmText", Mode::named),
      text_highlighted_(inner(), u"frmTextHighlighted", Mode::named),
      select_(inner(), u"btnSelect", Mode::named) {
  // The panel starts unfocused, with the plain text showing.
  show_focus(false);
}

PanelSelectFrame::~PanelSelectFrame() = default;

void PanelSelectFrame::set_date(const os::DateTime& date) {
  date_ = date;
  // Both frames get the same text, so a change of focus never shows a stale date.
  const std::u16string text = date_.date_text(true, true, true);
  text_.set_text(text);
  text_highlighted_.set_text(text);
}

bool PanelSelectFrame::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender != &select_) return ControlPanel::on_click_broadcast(sender, point);
  os::DateTime picked;
  {
    // The calendar opens on the stored date and is destroyed before the field shows its result.
    FormCalendar calendar(&get_form(), get_properties(), date_);
    calendar.do_modal();
    picked = calendar.get_date();
  }
  set_date(picked);
  return true;
}

void PanelSelectFrame::on_focus_gained() {
  ControlPanel::on_focus_gained();
  show_focus(true);
}

void PanelSelectFrame::on_focus_lost() {
  ControlPanel::on_focus_lost();
  show_focus(false);
}

void PanelSelectFrame::show_focus(bool focused) {
  text_highlighted_.set_visible(focused);
  text_.set_visible(!focused);
}
