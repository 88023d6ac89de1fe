/*
 * Implements the week page: seven rows from week_start_, each showing that day's alarm times as
 * labels along a line picture. update fills day_times_ from the model and selects the shown date's
 * row with updating_ set, so that selection is not written back. A row the user selects while the
 * page is visible becomes the shown date through choose_row. The previous and next buttons, also
 * reached by Left and Right, move week_start_ by seven days without touching the shown date.
 */
#include "settings_app/schedule/PanelScheduleWeek.h"

#include <algorithm>

#include "model/AppModel.h"
#include "settings_app/schedule/FormSchedule.h"
#include "skin/controls/TextDrawing.h"

namespace {

using skinner::Mode;

// The date at midnight, so that days compare whatever their time of day.
os::DateTime midnight(const os::DateTime& date) {
  os::DateTime day = date;
  day.set_time(0, 0, 0);
  return day;
}

// Whole days from `from` to `to`, both taken at midnight.
int days_between(const os::DateTime& from, const os::DateTime& to) {
  constexpr std::int64_t kTicksPerDay = 864'000'000'000;
  // One tick before from's midnight gives -1, and so does exactly one day before.
  const auto difference =
      static_cast<std::int64_t>(midnight(to).ticks()) - static_cast<std::int64_t>(midnight(from).ticks());
  // Floor division: a day before `from` is -1, not 0.
  return static_cast<int>(difference >= 0 ? difference / kTicksPerDay
                                          : -((-difference + kTicksPerDay - 1) / kTicksPerDay));
}

}  // namespace

PanelScheduleWeek::TimeLine::TimeLine(PanelScheduleWeek& page, std::u16string_view name)
    : ControlList(page.inner(), name, Mode::named, nullptr), page_(page) {
  load_looks();
}

void PanelScheduleWeek::TimeLine::load() {
  ControlList::load();
  load_looks();
}

void PanelScheduleWeek::TimeLine::load_looks() {
  // The selected pictures fall back to the normal ones.
  line_ = get_picture_property(u"TimeLine", skinner::Picture());
  line_selected_ = get_picture_property(u"TimeLineSelected", line_);
  label_ = get_picture_property(u"TimeLabel", skinner::Picture());
  label_selected_ = get_picture_property(u"TimeLabelSelected", label_);
  const skinner::Font& font = get_header_look().font;
  int widest = 0;
  for (int day = 0; day < 7; ++day)
    widest = std::max(widest, skinner::measure_text(font, os::DateTime::day_name(day, false)).x);
  // Column 0 fits the widest short day name in the header font, plus 10.
  name_width_ = widest + 10;
}

// Day columns are as wide as the line picture.
int PanelScheduleWeek::TimeLine::column_width(int column) { return column == 0 ? name_width_ : line_.get_size().x; }

int PanelScheduleWeek::TimeLine::row_height() {
  const int height = size().y - view_border_min().y - view_border_max().y;
  return std::max(height / 7, 1);
}

int PanelScheduleWeek::TimeLine::mark_x(int left, int minute_of_day) const {
  const int width = line_.get_size().x;
  const int half = label_.get_size().x / 2;
  // Marks start half a label width in from the line's left edge, and the remaining width is spread
  // over 1440 minutes. With a 200-wide line and a 10-wide label, 12:00 lands at left + 5 + 190 *
  // 720 / 1440 = left + 100.
  return left + half + (width - 2 * half) * minute_of_day / 1440;
}

void PanelScheduleWeek::TimeLine::draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position,
                                            const liba::Point& size, bool selected, bool) {
  if (row < 0 || row >= 7) return;
  if (column == 0) {
    const skinner::StateLook& look = get_header_look();
    skinner::draw_text(canvas, look.font, os::DateTime::day_name(row, false), position, size, look.colour,
                       skinner::horizontal::LEFT, skinner::vertical::CENTER);
    return;
  }
  const skinner::Picture& line = selected ? line_selected_ : line_;
  // The line is centred by the normal line's size, whether or not the selected picture is drawn.
  const liba::Point line_size = line_.get_size();
  const liba::Point line_position{position.x + static_cast<int>((size.x - line_size.x) / 2.0),
                                  position.y + static_cast<int>((size.y - line_size.y) / 2.0)};
  line.draw(canvas, line_position, line.get_size());
  const skinner::Picture& label = selected ? label_selected_ : label_;
  // One label per alarm on that weekday, placed at the line's top edge.
  for (const auto& [hour, minute] : page_.day_times_[row])
    label.draw(canvas, {mark_x(line_position.x, hour * 60 + minute), line_position.y}, label.get_size());
}

void PanelScheduleWeek::TimeLine::on_selection_changed() {
  const int row = get_current();
  // Ignored while update sets the row and while the page is hidden, so only the user's choice
  // moves the shown date.
  if (!page_.updating_ && row >= 0 && row < 7 && page_.own_visible()) page_.choose_row(row);
  ControlList::on_selection_changed();
}

void PanelScheduleWeek::TimeLine::on_item_clicked(const skinner::CellEvent& event) {
  // A click on any of the seven rows shows the day page.
  if (event.row >= 0 && event.row < 7) page_.owner_.show_page(u"day");
  ControlList::on_item_clicked(event);
}

bool PanelScheduleWeek::TimeLine::on_key_down(int key) {
  if (key == skinner::key::ACTION && get_current() >= 0 && get_current() < 7) {
    page_.owner_.show_page(u"day");
    return true;
  }
  return ControlList::on_key_down(key);
}

PanelScheduleWeek::PanelScheduleWeek(FormSchedule& owner)
    : ControlTabPage(owner.tab(), u"tabWeek", Mode::named),
      owner_(owner),
      time_line_(*this, u"listAlarms"),
      caption_(inner(), u"frmCaption", Mode::named),
      previous_(inner(), u"btnPrev", Mode::named),
      next_(inner(), u"btnNext", Mode::named) {
  previous_.set_want_focus(false);
  next_.set_want_focus(false);
}

PanelScheduleWeek::~PanelScheduleWeek() = default;

void PanelScheduleWeek::update(bool reread) {
  if (reread) {
    week_start_ = owner_.get_date();
    // Steps back by the weekday number to the week's first day.
    week_start_.add_days(-week_start_.day_of_week());
  }
  caption_.set_text(week_start_.calendar_caption(1));
  const AppModel* model = AppModel::get_instance();
  for (int day = 0; day < 7; ++day) {
    day_times_[day].clear();
    if (!model) continue;
    os::DateTime date = week_start_;
    date.add_days(day);
    for (const Alarm& alarm : model->get_alarms())
      if (alarm.occurs_on(date.year(), date.month(), date.day()))
        day_times_[day].emplace_back(alarm.get_time().hour, alarm.get_time().minute);
  }
  // The shown date's row, or none after the buttons have moved to another week.
  const int row = days_between(week_start_, owner_.get_date());
  // updating_ keeps the row set here from becoming the shown date.
  updating_ = true;
  time_line_.update();
  time_line_.set_current(row >= 0 && row < 7 ? row : -1);
  updating_ = false;
  time_line_.repaint();
}

void PanelScheduleWeek::choose_row(int row) {
  os::DateTime date = week_start_;
  date.add_days(row);
  owner_.set_date(date);
}

void PanelScheduleWeek::set_active(bool active) {
  ControlTabPage::set_active(active);
  if (active) update(true);
}

bool PanelScheduleWeek::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender != &previous_ && sender != &next_) return ControlTabPage::on_click_broadcast(sender, point);
  // One week back or forth, leaving the shown date as it is.
  week_start_.add_days(sender == &next_ ? 7 : -7);
  update(false);
  return true;
}

bool PanelScheduleWeek::on_key_down(int key) {
  if (key == skinner::key::RIGHT) {
    // Right and Left press the next and previous buttons.
    next_.click();
    return true;
  }
  if (key == skinner::key::LEFT) {
    previous_.click();
    return true;
  }
  return ControlTabPage::on_key_down(key);
}
