/*
 * Holds the talking-clock options: the announcement panel and the form around it. PanelAnnounce
 * fills its period and hour lists, shows the stored values, and enables its other choices only
 * while the announce box is checked; store() writes them back. FormTime lists the speech scripts
 * found under kScriptsFolder, shows a clock that a one-second timer keeps refreshing, and speaks
 * the current time through its own SoundQueue on a test. On a command, the apply step saves the
 * chosen script and then the panel, and the cancel step shows the stored values again.
 */
#include "settings_app/options/FormTime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/Path.h"
#include "model/AppModel.h"
#include "settings_app/options/ApplyOrCancel.h"
#include "skin/Properties.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

namespace {

Settings& settings() { return AppModel::get_instance()->get_settings(); }

constexpr int kHours = 24;
constexpr int kPeriods = 3;

class PathCollector final : public os::FindFilesListener {
 public:
  bool on_file(const std::u16string& path) override {
    paths.push_back(path);
    return true;
  }
  std::vector<std::u16string> paths;
};

// The hour of a time in minutes, as an entry of the hour lists.
int hour_index(int minutes) { return std::clamp(minutes / 60, 0, kHours - 1); }

// An index of a combo that names one of its count items, else -1.
int checked_index(const skinner::ControlComboText& combo, std::size_t count) {
  // With count 3, an index of 3 or a combo with no current entry (-1) both give -1.
  const int index = combo.current_index();
  return index >= 0 && index < static_cast<int>(count) ? index : -1;
}

}  // namespace

PanelAnnounce::PanelAnnounce(skinner::Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode),
      periodicity_(inner(), u"cmbPeriodicity", Mode::named),
      announce_(inner(), u"btnAnnounce", Mode::named),
      work_days_(inner(), u"btnWorkDays", Mode::named),
      time_from_(inner(), u"timeFrom", Mode::named),
      time_to_(inner(), u"timeTo", Mode::named) {
  const skinner::Properties& properties = get_form().properties();
  // The entry order must match period_index and period_minutes: entry 0 is 15 minutes, 1 is 30, 2
  // is 60.
  periodicity_.set_texts({properties.translate(u"period_15", u""), properties.translate(u"period_30", u""),
                          properties.translate(u"period_60", u"")});
  std::vector<std::u16string> hours;
  // Entry i is hour i, so store() can turn an entry back into minutes as i * 60.
  for (int hour = 0; hour < kHours; ++hour) {
    os::DateTime time;
    time.set_time(hour, 0, 0.0);
    hours.push_back(time.time_text(false));
  }
  time_from_.set_texts(hours);
  // The first list gets a copy, so the vector can only be moved into the second one.
  time_to_.set_texts(std::move(hours));

  show_stored();
}

PanelAnnounce::~PanelAnnounce() = default;

void PanelAnnounce::show_stored() {
  const Settings& values = settings();
  time_from_.on_current_changed(hour_index(values.get_range_start()));
  time_to_.on_current_changed(hour_index(values.get_range_stop()));
  periodicity_.on_current_changed(period_index(values.get_periodicity()));
  for (skinner::ControlComboText* combo : {&periodicity_, &time_from_, &time_to_}) combo->update_text();
  announce_.set_checked(values.get_enabled());
  work_days_.set_checked(values.get_workdays());
  // Runs last so that the enabled state follows the announce box as just restored.
  enable_dependents();
}

int PanelAnnounce::period_index(int periodicity) {
  // A stored 45 gives entry 2; 0 or a negative value gives entry 0.
  if (periodicity <= 15) return 0;
  if (periodicity <= 30) return 1;
  return 2;
}

int PanelAnnounce::period_minutes(int index) {
  // 15 * 2^index: entry 1 gives 30 and entry 2 gives 60; an index of 5 is clamped to 2 and also
  // gives 60.
  return static_cast<int>(std::pow(2.0, std::clamp(index, 0, kPeriods - 1)) * 15.0);
}

void PanelAnnounce::enable_dependents() {
  const bool on = announce_.is_checked();
  for (skinner::Control* control :
       std::initializer_list<skinner::Control*>{&periodicity_, &work_days_, &time_from_, &time_to_})
    control->set_enabled(on);
}

bool PanelAnnounce::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  // The base handler runs for every sender; for the announce box its result is replaced by true
  // once the dependents follow the box.
  const bool handled = ControlPanel::on_click_broadcast(sender, point);
  if (sender != &announce_) return handled;
  enable_dependents();
  return true;
}

bool PanelAnnounce::store() const {
  Settings& values = settings();
  // The on/off flag is saved first; if that fails, the hours, period and days are not saved.
  if (!values.set_enabled(announce_.is_checked())) return false;
  // An entry that names nothing keeps the stored value.
  const int from = checked_index(time_from_, kHours);
  const int to = checked_index(time_to_, kHours);
  const int period = checked_index(periodicity_, kPeriods);
  // Hour entry 7 is stored as 420 minutes.
  return values.set_announce(from < 0 ? values.get_range_start() : from * 60,
                             to < 0 ? values.get_range_stop() : to * 60,
                             period < 0 ? values.get_periodicity() : period_minutes(period), work_days_.is_checked());
}

FormTime::FormTime(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormTime"),
      // The test sounds like a real announcement of the clock program.
      queue_(settings().get_volume()),
      menu_(*this, u"menu", Mode::named),
      test_(*this, u"btnTest", Mode::named),
      script_(*this, u"cmbScript", Mode::named),
      time_(*this, u"frmTime", Mode::named),
      announce_(*this, u"pnlAnnounce", Mode::named),
      apply_item_(*this, u"mitApply", u"Done", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"Cancel", 2, skinner::kBindingMenu) {
  fill_scripts();
  show_time();
  // on_timer starts the timer again each time, so the clock ticks once a second until the
  // destructor cancels it.
  timer_.start(1.0);
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormTime::~FormTime() {
  // The timer is cancelled first so that no tick reaches a half-destroyed form; the queue stops
  // before the script built on it is released.
  timer_.cancel();
  queue_.stop();
  test_script_.reset();
}

void FormTime::fill_scripts() {
  PathCollector collector;
  os::find_files(collector, kScriptsFolder, u"*.script", u"*", true);
  script_paths_ = std::move(collector.paths);
  for (const std::u16string& path : script_paths_) script_names_.push_back(os::path_base_name(path));
  script_.set_texts(script_names_);
  show_stored_script();
}

void FormTime::show_stored_script() {
  // The last path equal to the stored one wins, otherwise the first; an empty list gives -1.
  int chosen = script_paths_.empty() ? -1 : 0;
  for (std::size_t i = 0; i < script_paths_.size(); ++i)
    if (os::path_equal(script_paths_[i], settings().get_script())) chosen = static_cast<int>(i);
  script_.on_current_changed(chosen);
  script_.update_text();
}

void FormTime::show_time() { time_.set_text(os::DateTime::now().time_text(false)); }

void FormTime::on_timer() {
  show_time();
  timer_.start(1.0);
}

void FormTime::on_event(os::Timer&, int) { on_timer(); }

void FormTime::test() {
  const int index = checked_index(script_, script_paths_.size());
  if (index < 0) return;
  const std::u16string& path = script_paths_[static_cast<std::size_t>(index)];
  // A reading still queued from an earlier test is stopped before the new one starts.
  queue_.stop();
  // The script is built again only when the chosen path differs from the one it was built from.
  if (!test_script_ || test_script_path_ != path) {
    test_script_ = std::make_unique<SpeechScript>(queue_, path);
    test_script_path_ = path;
  }
  const os::DateTime now = os::DateTime::now();
  test_script_->say_time(now.hour(), now.minute());
}

bool FormTime::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender != &test_) return Form::on_click_broadcast(sender, point);
  test();
  return true;
}

bool FormTime::on_command(const std::u16string& command) {
  return apply_or_cancel(
      *this, command,
      [&] {
        // With no valid script entry, the script setting is left as it is and only the panel is
        // stored.
        const int index = checked_index(script_, script_paths_.size());
        if (index >= 0 && !settings().set_script(script_paths_[static_cast<std::size_t>(index)])) return false;
        return announce_.store();
      },
      [&] {
        show_stored_script();
        announce_.show_stored();
      });
}
