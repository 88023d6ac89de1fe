#include "settings_app/schedule/FormSchedule.h"

#include "settings_app/alarm/FormAlarm.h"
#include "settings_app/schedule/PanelScheduleDay.h"
#include "settings_app/schedule/PanelScheduleMonth.h"
#include "settings_app/schedule/PanelScheduleWeek.h"
#include "skin/Properties.h"

using skinner::Mode;

FormSchedule::FormSchedule(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormSchedule"),
      date_(os::DateTime::now()),
      menu_(*this, u"menu", Mode::named),
      back_item_(*this, u"mitBack", u"Back", 1, skinner::kBindingOk),
      menu_item_(*this, u"mitMenu", u"Menu", 2, skinner::kBindingMenu),
      tab_(*this, u"tab", Mode::named) {
  day_ = std::make_unique<PanelScheduleDay>(*this);
  week_ = std::make_unique<PanelScheduleWeek>(*this);
  month_ = std::make_unique<PanelScheduleMonth>(*this);
  update_pages();
  // The pages came after the form placed itself; their needs count now.
  place_window();
}

FormSchedule::~FormSchedule() {
  // The pages leave the tab before it goes.
  month_.reset();
  week_.reset();
  day_.reset();
}

void FormSchedule::show_page(std::u16string_view name) {
  skinner::ControlTabPage* page = nullptr;
  if (name == u"day")
    page = day_.get();
  else if (name == u"week")
    page = week_.get();
  else if (name == u"month")
    page = month_.get();
  if (!page) return;
  tab_.show(*page);
  // The keys go on to the page that shows.
  page->set_focus();
}

void FormSchedule::update_pages() {
  day_->update(true);
  week_->update(true);
  month_->update(true);
}

void FormSchedule::new_alarm() {
  {
    FormAlarm editor(this, properties());
    editor.edit_new(date_);
  }
  // A stored alarm has selected itself on the day page when the shown date lists it.
  day_->update_selecting(day_->selected_alarm());
  week_->update(true);
  month_->update(true);
}

bool FormSchedule::on_command(const std::u16string& command) {
  if (command == u"mitBack") {
    close();
    return true;
  }
  if (command == u"mitNewAlarm") {
    new_alarm();
    return true;
  }
  // Only the day page has commands of its own.
  if (!week_->own_visible() && !month_->own_visible() && day_->on_command(command)) return true;
  return Form::on_command(command);
}

bool FormSchedule::on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) {
  if (sender != &menu_item_) return Form::on_menu_fill(sender, record);
  skinner::MenuItemRecord entry;
  entry.id = u"mitNewAlarm";
  entry.target = this;
  entry.caption = properties().translate(u"mitNewAlarm", u"");
  entry.separator_after = true;
  record.children.push_back(std::move(entry));
  if (day_->own_visible()) day_->on_menu_fill(sender, record);
  return true;
}
