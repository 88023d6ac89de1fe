/*
 * Builds the question shown before a series alarm changes. The alarm comes either as an object or
 * as a model index, and the constructor fills the caption, the question and the alarm summary
 * once, with every summary icon disabled. With three answers the menu key opens a submenu that
 * on_menu_fill fills with "mitYes" and "mitNo". With two answers that key answers "Yes" directly.
 * on_command turns the chosen id into the answer and closes the form.
 */
#include "settings_app/alarm/FormMessageAlarmAction.h"

#include <string>

#include "model/AppModel.h"
#include "skin/Properties.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

namespace {

// Only the first occurrence in the question is replaced by the date.
constexpr std::u16string_view kDateMacro = u"%date%";

std::u16string number_text(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Pads only below 10: 7 gives "07", 12 gives "12".
std::u16string two_digits(int value) { return (value < 10 ? u"0" : u"") + number_text(value); }

// Returns a copy of the model's alarm, or a default Alarm when there is no model or the index is
// outside the list.
Alarm alarm_at(int index) {
  const AppModel* model = AppModel::get_instance();
  if (model == nullptr || index < 0 || index >= static_cast<int>(model->get_alarms().size())) return Alarm();
  return model->get_alarms()[index];
}

}  // namespace

FormMessageAlarmAction::KeyItem::KeyItem(skinner::Container& container, std::u16string_view id,
                                         std::u16string_view caption_key, int order, std::u16string_view binding,
                                         bool sub_menu)
    : ControlMenuItem(container, id, caption_key, order, binding, {}, sub_menu), caption_key_(caption_key) {}

std::u16string FormMessageAlarmAction::KeyItem::get_caption() { return translate(caption_key_, caption_key_); }

FormMessageAlarmAction::FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties,
                                               std::u16string_view caption, std::u16string_view text, int alarm_index,
                                               const os::DateTime& date, bool three_answers)
    : FormMessageAlarmAction(owner, properties, caption, text, nullptr, alarm_index, date, three_answers) {}

// The index -1 goes unused because the pointer is not null.
FormMessageAlarmAction::FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties,
                                               std::u16string_view caption, std::u16string_view text,
                                               const Alarm& alarm, const os::DateTime& date, bool three_answers)
    : FormMessageAlarmAction(owner, properties, caption, text, &alarm, -1, date, three_answers) {}

// With two answers the cancel key keeps the id "mitCancel", so although it is captioned "No" it
// answers kCancel. The id "mitYesNo" is a plain key captioned "Yes" in that case and a submenu
// with three answers.
FormMessageAlarmAction::FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties,
                                               std::u16string_view caption, std::u16string_view text,
                                               const Alarm* alarm, int alarm_index, const os::DateTime& date,
                                               bool three_answers)
    : Form(owner, properties, u"FormMessageAlarmAction"),
      three_answers_(three_answers),
      alarm_(alarm != nullptr ? *alarm : alarm_at(alarm_index)),
      menu_(*this, u"MenuMain", Mode::named),
      cancel_item_(*this, u"mitCancel", three_answers ? u"mitCancel" : u"mitNo", 1, skinner::kBindingOk, false),
      yes_no_item_(*this, u"mitYesNo", three_answers ? u"mitYesNo" : u"mitYes", 0, skinner::kBindingMenu,
                   three_answers),
      caption_(*this, u"btnCaption", Mode::named),
      text_(*this, u"frmText", Mode::named),
      time_(*this, u"frmTime", Mode::named),
      periodicity_(*this, u"frmPeriodicity", Mode::named),
      subject_(*this, u"frmSubject", Mode::named),
      signal_(*this, u"btnSignal", Mode::named),
      say_time_(*this, u"btnTime", Mode::named),
      note_(*this, u"btnNote", Mode::named),
      note_none_(*this, u"btnNoteNone", Mode::named) {
  fill(caption, text, date);
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormMessageAlarmAction::~FormMessageAlarmAction() = default;

std::u16string FormMessageAlarmAction::translate(std::u16string_view key) const {
  return properties().translate(key, key);
}

void FormMessageAlarmAction::fill(std::u16string_view caption, std::u16string_view text, const os::DateTime& date) {
  caption_.set_want_focus(false);
  caption_.set_text(caption);
  std::u16string shown(text);
  // A question without the macro is shown as given.
  if (const std::size_t at = shown.find(kDateMacro); at != std::u16string::npos)
    shown.replace(at, kDateMacro.size(), date.date_text(true, true, true));
  text_.set_text(shown);
  const AlarmTime time = alarm_.get_time();
  // Hour 7 and minute 5 show "07 : 05".
  time_.set_text(two_digits(time.hour) + u" : " + two_digits(time.minute));
  // The repetition is numbered from the current time, not from the date the question is about.
  periodicity_.set_text(periodicity_text(alarm_, os::DateTime::now(), properties()));
  subject_.set_text(alarm_.get_subject());
  const AlarmEvents events = alarm_.get_events();
  signal_.set_checked(events.attention);
  say_time_.set_checked(events.time);
  note_.set_checked(events.pause);
  // Exactly one of the two memo icons shows: note_ when the alarm names a memo, note_none_ when
  // its note is empty.
  const bool has_memo = !alarm_.get_note().empty();
  note_.set_visible(has_memo);
  note_none_.set_visible(!has_memo);
  // The icons are disabled so that a tap cannot change what the summary shows.
  for (skinner::ControlCheckBox* icon : {&signal_, &say_time_, &note_, &note_none_}) icon->set_enabled(false);
}

std::u16string FormMessageAlarmAction::periodicity_text(const Alarm& alarm, const os::DateTime& now,
                                                        skinner::Properties& properties) {
  const AlarmType* type = alarm.get_type();
  // An alarm without a type has no repetition line.
  if (type == nullptr) return {};
  const auto translate = [&properties](const std::u16string& key) { return properties.translate(key, key); };
  // Not strictly after now: a once alarm in the past still shows its own date.
  os::DateTime next;
  type->next_date(next, now, false);
  switch (type->kind()) {
    case AlarmType::kEveryday:
      return translate(u"periodEveryDay");
    case AlarmType::kDayOfWeek:
      // For example, a day-of-month alarm whose next date is the 7th gives the key
      // "everydaymonth7".
      return translate(u"everydayweek" + number_text(next.day_of_week()));
    case AlarmType::kDayOfMonth:
      return translate(u"everydaymonth" + number_text(next.day()));
    case AlarmType::kOnce:
      // The year follows the month text with no blank of its own, so the month text must end with
      // the separator. The 7th of July 2024 gives "7 ", the "month7" text, then "2024".
      return number_text(next.day()) + u" " + translate(u"month" + number_text(next.month())) +
             number_text(next.year());
    default:
      return {};
  }
}

bool FormMessageAlarmAction::on_command(const std::u16string& command) {
  // With three answers "mitYesNo" only opens its submenu, so it falls through to the base form.
  if (command == u"mitYes" || (command == u"mitYesNo" && !three_answers_)) {
    answer_ = kYes;
  } else if (command == u"mitNo") {
    answer_ = kNo;
  } else if (command == u"mitCancel") {
    answer_ = kCancel;
  } else {
    // Unknown commands leave the answer empty and the form open.
    return Form::on_command(command);
  }
  close();
  return true;
}

bool FormMessageAlarmAction::on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) {
  // Only the three-answer yes key has children; every other menu is the base form's.
  if (sender != &yes_no_item_ || !three_answers_) return Form::on_menu_fill(sender, record);
  for (std::u16string_view id : {u"mitYes", u"mitNo"}) {
    skinner::MenuItemRecord entry;
    entry.id = id;
    // The entries name this form as their target and carry the ids that on_command turns into
    // answers.
    entry.target = this;
    entry.caption = translate(id);
    record.children.push_back(std::move(entry));
  }
  return true;
}
