#include "tools/skin-demo/DemoForms.h"

#include <cstdio>

#include "platform/kernel/Utf.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"

namespace demo {
namespace {

using skinner::Mode;

std::string narrow(std::u16string_view text) { return platform::utf16_to_utf8(text); }

}  // namespace

void report(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

DialogForm::DialogForm(skinner::Form& owner, skinner::Properties& properties)
    : Form(&owner, properties, u"FormDialog"),
      menu_(*this, u"menu", Mode::named),
      caption_(*this, u"btnCaption", Mode::named),
      question_(*this, u"lblQuestion", Mode::named),
      yes_button_(*this, u"btnYes", Mode::named),
      no_button_(*this, u"btnNo", Mode::named) {
  set_enter_button(&yes_button_);
  set_escape_button(&no_button_);
  place_window();
}

bool DialogForm::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender != &yes_button_ && sender != &no_button_) return false;
  yes_ = sender == &yes_button_;
  close();
  return true;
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
      about_item_(*this, u"mitAbout", u"About", 3),
      quit_item_(*this, u"mitQuit", u"Quit", 4) {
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
  std::u16string key = u"demoVolume" + platform::utf8_to_utf16(std::to_string(volume_.state()));
  volume_label_.set_text(properties().translate(key, u""));
}

void MainForm::set_status(const std::u16string& text) {
  skinner::Container* inside = status_.get_child_container();
  if (!inside) return;
  if (auto* frame = dynamic_cast<skinner::ControlFrame*>(inside->find_control(u"lblStatus"))) frame->set_text(text);
}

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
  count_ = (count_ % 100000) * 10 + (text[0] - u'0');
  show_count();
  report("count " + std::to_string(count_));
  return true;
}

void MainForm::open_dialog() {
  report("dialog open");
  DialogForm dialog(*this, properties());
  dialog.do_modal();
  report(dialog.answered_yes() ? "dialog yes" : "dialog no");
  set_status(properties().translate(dialog.answered_yes() ? u"demoYes" : u"demoNo", u""));
}

bool MainForm::on_command(const std::u16string& command) {
  report("command " + narrow(command));
  if (command == u"mitOpen") {
    open_dialog();
  } else if (command == u"mitReset") {
    count_ = 0;
    show_count();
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

void MainForm::on_other_instance_started(const std::u16string& command_line) {
  report("handed over " + narrow(command_line));
  set_status(command_line);
  Form::on_other_instance_started(command_line);
}

}  // namespace demo
