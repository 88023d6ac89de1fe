/*
 * Builds three skinned forms whose controls are bound by their names in the skin, and writes every
 * reaction to user input as one line on standard output while also showing it in a status strip.
 * The main form counts button clicks and typed digits, steps a multi-state volume control, and
 * opens the yes/no dialog and the controls form modally from its menu. The controls form reports
 * changes to its edit, combo, list, slider and file browser. The calendar's date and the browser's
 * folder are found by comparing them with the last values shown, after input. Keys and taps on the
 * calendar's own window are caught by subclassing that window and posting a private message, so
 * the check runs once the calendar has handled them. The flag built_ silences events while the
 * form's controls are being made and destroyed.
 */
#include "tools/skin-demo/DemoForms.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/kernel/Utf.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/TextDrawing.h"
#include "skin/menu/MenuManager.h"

namespace demo {
namespace {

using skinner::Mode;

std::string narrow(std::u16string_view text) { return platform::utf16_to_utf8(text); }
std::u16string widen(std::string_view text) { return platform::utf8_to_utf16(text); }

// A watched window's private message: the form's work is due.
constexpr UINT kWatchedWork = WM_USER + 0x100;

// For example, 0.5 gives "0.50". snprintf cuts anything longer than the 31-character buffer.
std::string two_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string date_text(const os::DateTime& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return text;
}

}  // namespace

// Flushes after each line so that a program reading through a pipe sees the line at once, not when
// the buffer fills.
void report(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Does nothing when the panel has no child container, or when "lblStatus" is missing or is not a
// ControlFrame.
void set_status(skinner::ControlPanel& status, const std::u16string& text) {
  skinner::Container* inside = status.get_child_container();
  if (!inside) return;
  if (auto* frame = dynamic_cast<skinner::ControlFrame*>(inside->find_control(u"lblStatus"))) frame->set_text(text);
}

DialogForm::DialogForm(skinner::Form& owner, skinner::Properties& properties)
    : Form(&owner, properties, u"FormDialog"),
      menu_(*this, u"menu", Mode::named),
      caption_(*this, u"btnCaption", Mode::named),
      question_(*this, u"lblQuestion", Mode::named),
      yes_button_(*this, u"btnYes", Mode::named),
      no_button_(*this, u"btnNo", Mode::named) {
  // Enter answers yes and Escape answers no. place_window runs last so that the sizes of the
  // controls just made are taken into account.
  set_enter_button(&yes_button_);
  set_escape_button(&no_button_);
  place_window();
}

// Other senders return false and go unhandled. yes_ stays false unless the yes button was the one
// clicked.
bool DialogForm::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender != &yes_button_ && sender != &no_button_) return false;
  yes_ = sender == &yes_button_;
  close();
  return true;
}

ControlsForm::WindowWatch::~WindowWatch() = default;

void ControlsForm::WindowWatch::post() {
  // Does nothing until attached. PostMessageW queues the message behind those already waiting, so
  // the work runs after they are handled.
  if (hwnd()) PostMessageW(hwnd(), kWatchedWork, 0, 0);
}

// Consumes its own message and runs the work. For the four input messages it posts that message
// but leaves call_default as it is, so the window still handles the input first.
LRESULT ControlsForm::WindowWatch::window_proc(UINT message, WPARAM, LPARAM, bool& call_default) {
  if (message == kWatchedWork) {
    call_default = false;
    work_();
    return 0;
  }
  // A calendar changes its date while it handles these; the work comes after that.
  if (after_input_ &&
      (message == WM_KEYDOWN || message == WM_CHAR || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
    post();
  return 0;
}

ControlsForm::ControlsForm(skinner::Form& owner, skinner::Properties& properties)
    : Form(&owner, properties, u"FormControls"),
      menu_(*this, u"menu", Mode::named),
      caption_(*this, u"btnCaption", Mode::named),
      tab_(*this, u"tabMain", Mode::named),
      text_page_(tab_, u"pgText", Mode::named),
      list_page_(tab_, u"pgList", Mode::named),
      date_page_(tab_, u"pgDate", Mode::named),
      files_page_(tab_, u"pgFiles", Mode::named),
      name_(text_page_.inner(), u"edtName", Mode::named),
      period_(text_page_.inner(), u"cmbPeriod", Mode::named),
      rows_(list_page_.inner(), u"lstRows", Mode::named, this),
      date_(date_page_.inner(), u"dtDate", Mode::named),
      volume_label_(date_page_.inner(), u"lblVolume", Mode::named),
      volume_(date_page_.inner(), u"ctrlVolume", Mode::named),
      files_(files_page_.inner(), u"fbSound", Mode::named),
      status_(*this, u"pnlStatus", Mode::named),
      done_item_(*this, u"mitDone", u"Done", 1, skinner::kBindingOk),
      reset_item_(*this, u"mitReset", u"Reset", 2) {
  // The status strip only shows what happened: the focus passes it by.
  status_.set_want_focus(false);
  std::vector<std::u16string> periods;
  // The period names come from the translation keys "ctlPeriod0" to "ctlPeriod5".
  for (int i = 0; i < kPeriodCount; ++i) periods.push_back(translate(u"ctlPeriod" + widen(std::to_string(i))));
  period_.set_texts(std::move(periods));
  // A Smartphone's edit has no clipboard menu, and its pages are chosen from the menu.
  if (skinner::FormImpl::is_smartphone()) {
    if (auto* hint = dynamic_cast<skinner::ControlFrame*>(text_page_.inner().find_control(u"lblHint")))
      hint->set_text(translate(u"ctlHintSmartphone"));
  }
  // rows_ was given this form as its item source, so its rows come from row_count and draw_item
  // below.
  rows_.update();
  skinner::ControlFileList& files = files_.file_list();
  for (std::u16string_view extension : {u"mp3", u"wav", u"ogg"}) files.add_filter(extension);
  // A missing folder leaves the browser at the root.
  files.change_folder(u"\\My Documents");
  // Recorded so that check_folder reports only a later change.
  shown_folder_ = files.folder();
  // Runs while built_ is still false, so setting the starting values reports nothing.
  reset();
  watch_date();
  // The controls came after the form placed itself; their needs count now.
  place_window();
  // From here on, event() writes lines.
  built_ = true;
  // "controls open" comes from the modal loop, once the form has shown itself and placed its
  // focus, so that what the user does next reaches its controls.
  shown_watch_.attach(hwnd());
  shown_watch_.post();
}

// Members are destroyed after this body runs, so clearing built_ here silences the events the
// controls raise while they go.
ControlsForm::~ControlsForm() {
  // The controls go one by one and raise events on the way.
  built_ = false;
}

// A missing key gives an empty string.
std::u16string ControlsForm::translate(std::u16string_view key) const { return properties().translate(key, u""); }

void ControlsForm::reset() {
  name_.set_text(u"");
  period_.on_current_changed(0);
  period_.update_text();
  rows_.set_current(-1);
  date_.set_value(os::DateTime::now());
  // Taken back from the control rather than from now(), so check_date compares against exactly
  // what the calendar holds and the reset is not reported.
  shown_date_ = date_.get_value();
  volume_.set_value(0.5);
  show_volume();
}

void ControlsForm::load() {
  Form::load();
  // The base load may leave the calendar with another native window; watch_date moves the subclass
  // only when the handle differs.
  watch_date();
  show_volume();
}

void ControlsForm::watch_date() {
  HWND calendar = date_.native_window();
  // When the calendar has no native window, the old watch is detached and none is attached.
  if (calendar == date_watch_.hwnd()) return;
  date_watch_.detach();
  if (calendar) date_watch_.attach(calendar);
}

void ControlsForm::event(std::string_view name, const std::string& detail) {
  if (!built_) return;
  // With name "lstRows" and detail "current=3", this writes "event lstRows current=3" and shows
  // "lstRows current=3".
  report("event " + std::string(name) + " " + detail);
  set_status(status_, widen(std::string(name) + " " + detail));
}

void ControlsForm::check_date() {
  os::DateTime date = date_.get_value();
  // Only year, month and day are compared, so a change in the time of day is never reported.
  if (date.year() == shown_date_.year() && date.month() == shown_date_.month() && date.day() == shown_date_.day())
    return;
  shown_date_ = date;
  event("dtDate", "date=" + date_text(date));
}

void ControlsForm::check_folder() {
  const std::u16string& folder = files_.file_list().folder();
  if (folder == shown_folder_) return;
  shown_folder_ = folder;
  event("fbSound", "folder=" + narrow(folder));
}

void ControlsForm::show_volume() {
  // The value is a fraction: 0.234 is shown as 23 and 0.5 as 50, after the "ctlVolume" text.
  int percent = static_cast<int>(std::lround(volume_.get_value() * 100));
  volume_label_.set_text(translate(u"ctlVolume") + u" " + widen(std::to_string(percent)) + u"%");
}

void ControlsForm::draw_item(int, int row, skinner::Canvas& canvas, const liba::Point& position,
                             const liba::Point& size, bool selected, bool highlighted) {
  const skinner::StateLook& look = rows_.get_item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  const liba::Point& border_min = rows_.item_border_min();
  const liba::Point& border_max = rows_.item_border_max();
  // The text starts after the left border and the list's indent; for example, a border of 2 and an
  // indent of 4 put it 6 pixels in. Its box also loses the top, bottom and right borders.
  int inset = border_min.x + rows_.indent();
  liba::Point text_position{position.x + inset, position.y + border_min.y};
  liba::Point text_size{size.x - inset - border_max.x, size.y - border_min.y - border_max.y};
  // Rows are numbered from 1 on screen, so row 0 is drawn as "… 1".
  std::u16string text = translate(u"ctlRow") + u" " + widen(std::to_string(row + 1));
  skinner::draw_text_ellipsis(canvas, look.font, text, text_position, text_size, look.colour, skinner::horizontal::LEFT,
                              skinner::vertical::CENTER);
}

bool ControlsForm::on_item_activated(skinner::Control* sender) {
  // Controls raise events while the form builds them and takes them apart, some while others
  // do not exist.
  if (!built_) return Form::on_item_activated(sender);
  if (sender == &rows_) {
    event("lstRows", "current=" + std::to_string(rows_.get_current()));
    return true;
  }
  if (sender == &period_) {
    event("cmbPeriod", "item=" + std::to_string(period_.current_index()));
    return true;
  }
  if (sender == &files_.file_list()) {
    // A folder change is reported before the newly current entry.
    check_folder();
    event("fbSound", "current=" + narrow(files_.file_list().get_current_name()));
    return true;
  }
  return Form::on_item_activated(sender);
}

bool ControlsForm::on_text_changed(skinner::Control* sender, std::intptr_t value) {
  // The value argument is ignored; the whole text is reported.
  if (sender != &name_) return Form::on_text_changed(sender, value);
  event("edtName", "text=" + narrow(name_.get_text()));
  return true;
}

bool ControlsForm::on_track(skinner::Control* sender, std::intptr_t first, std::intptr_t second) {
  if (sender != &volume_) return Form::on_track(sender, first, second);
  // Whole percents: the pen cannot place finer than that on a phone anyway.
  volume_.set_value(std::round(skinner::ControlTrack::track_value(first, second) * 100) / 100);
  return true;
}

bool ControlsForm::on_value_changed(skinner::Control* sender, std::intptr_t value) {
  if (sender != &volume_) return Form::on_value_changed(sender, value);
  show_volume();
  event("ctrlVolume", "value=" + two_decimals(volume_.get_value()));
  return true;
}

bool ControlsForm::on_notify_12(skinner::Control* sender) {
  // The list's vertical bar sends notification 12. Since shown_top_row_ starts at 0, nothing is
  // reported until the list scrolls away from the top.
  if (!built_ || sender != &rows_.vertical_bar()) return Form::on_notify_12(sender);
  int top = rows_.vertical_bar().get_position();
  if (top != shown_top_row_) {
    shown_top_row_ = top;
    event("lstRows", "top=" + std::to_string(top));
  }
  return true;
}

bool ControlsForm::on_command(const std::u16string& command) {
  if (command == u"mitDone") {
    close();
  } else if (command == u"mitReset") {
    reset();
  } else if (command == u"Ok") {
    // The file browser's action key on a file.
    event("fbSound", "file=" + narrow(files_.file_list().get_current_name()));
  } else {
    return Form::on_command(command);
  }
  return true;
}

bool ControlsForm::on_key_down(int key) {
  // On a Smartphone the device's own edit window moves its caret with Left and Right and also
  // hands them to the form, where the page would take them to show another page.
  if ((key == skinner::key::LEFT || key == skinner::key::RIGHT) && name_.is_focused() && !name_.self_drawn())
    return true;
  bool handled = Form::on_key_down(key);
  // Runs after every key that was not swallowed above, handled or not, so a folder opened by a key
  // is reported.
  check_folder();
  if (handled || key != skinner::key::ESCAPE) return handled;
  close();
  return true;
}

void ControlsForm::on_pointer_up(const liba::Point& point, int flag) {
  Form::on_pointer_up(point, flag);
  // The same check after a tap, once the base handler has dealt with it.
  check_folder();
}

MainForm::MainForm(skinner::Properties& properties)
    : Form(nullptr, properties, u"FormDemo"),
      menu_(*this, u"menu", Mode::named),
      caption_(*this, u"btnCaption", Mode::named),
      title_(*this, u"lblTitle", Mode::named),
      bell_(*this, u"picBell", Mode::named),
      info_(*this, u"lblInfo", Mode::named),
      loud_(*this, u"chkLoud", Mode::named),
      volume_(3, *this, u"msVolume", Mode::named),
      volume_label_(*this, u"lblVolume", Mode::named),
      count_button_(*this, u"btnCount", Mode::named),
      count_label_(*this, u"lblCount", Mode::named),
      status_(*this, u"pnlStatus", Mode::named),
      open_item_(*this, u"mitOpen", u"Dialog", 1, skinner::kBindingOk),
      reset_item_(*this, u"mitReset", u"Reset", 2),
      controls_item_(*this, u"mitControls", u"Controls", 3),
      more_item_(*this, u"mitMore", u"More", 4) {
  // The status strip only shows what happened: the focus passes it by, and the first control
  // takes it.
  status_.set_want_focus(false);
  // Fills both labels before the first paint; load repeats this.
  show_count();
  show_volume();
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

void MainForm::load() {
  Form::load();
  show_count();
  show_volume();
}

void MainForm::show_count() { count_label_.set_text(platform::utf8_to_utf16(std::to_string(count_))); }

void MainForm::show_volume() {
  // State 2 reads the key "demoVolume2"; a missing key gives an empty label.
  std::u16string key = u"demoVolume" + platform::utf8_to_utf16(std::to_string(volume_.state()));
  volume_label_.set_text(properties().translate(key, u""));
}

void MainForm::set_status(const std::u16string& text) { demo::set_status(status_, text); }

bool MainForm::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender == &count_button_) {
    ++count_;
    show_count();
    report("count " + std::to_string(count_));
    return true;
  }
  if (sender == &volume_) {
    show_volume();
    report("volume " + std::to_string(volume_.state()));
    return true;
  }
  // A click on the check box is consumed without a line; its line comes from on_item_activated.
  return sender == &loud_;
}

bool MainForm::on_item_activated(skinner::Control* sender) {
  if (sender != &loud_) return false;
  report(std::string("loud ") + (loud_.is_checked() ? "1" : "0"));
  return true;
}

bool MainForm::on_char(std::u16string_view text) {
  if (Form::on_char(text)) return true;
  if (text.size() != 1 || text[0] < u'0' || text[0] > u'9') return false;
  // Appends the digit but keeps at most six: 123456 then 7 gives (123456 % 100000) * 10 + 7 =
  // 234567.
  count_ = (count_ % 100000) * 10 + (text[0] - u'0');
  show_count();
  report("count " + std::to_string(count_));
  return true;
}

void MainForm::open_dialog() {
  report("dialog open");
  DialogForm dialog(*this, properties());
  // Returns once the dialog closes; the answer is read from the dialog afterwards.
  dialog.do_modal();
  report(dialog.answered_yes() ? "dialog yes" : "dialog no");
  set_status(properties().translate(dialog.answered_yes() ? u"demoYes" : u"demoNo", u""));
}

void MainForm::open_controls() {
  {
    // The inner block destroys the form before "controls closed" is written, so its destructor's
    // work happens first.
    ControlsForm controls(*this, properties());
    controls.do_modal();
  }
  report("controls closed");
}

bool MainForm::on_command(const std::u16string& command) {
  // Every command is written first, including ones passed on to the base.
  report("command " + narrow(command));
  if (command == u"mitOpen") {
    open_dialog();
  } else if (command == u"mitControls") {
    open_controls();
  } else if (command == u"mitReset") {
    count_ = 0;
    show_count();
    // Puts the volume back to its first state; show_volume then relabels it.
    volume_.set_state(0);
    show_volume();
  } else if (command == u"mitAbout") {
    window().message_box(properties().translate(u"demoAboutCaption", u"About"),
                         properties().translate(u"demoAboutText", u""));
  } else if (command == u"mitQuit") {
    close();
  } else {
    return Form::on_command(command);
  }
  return true;
}

bool MainForm::on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) {
  if (sender != &more_item_) return Form::on_menu_fill(sender, record);
  for (std::u16string_view id : {u"mitAbout", u"mitQuit"}) {
    skinner::MenuItemRecord entry;
    entry.id = id;
    entry.target = this;
    // The id doubles as the fallback caption. target = this sends the chosen entry back to
    // on_command.
    entry.caption = properties().translate(id, id);
    record.children.push_back(std::move(entry));
  }
  return true;
}

void MainForm::on_other_instance_started(const std::u16string& command_line) {
  report("handed over " + narrow(command_line));
  // The raw command line is shown as it is, without translation.
  set_status(command_line);
  Form::on_other_instance_started(command_line);
}

}  // namespace demo
