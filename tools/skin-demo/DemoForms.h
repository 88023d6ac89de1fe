// The demonstration program's forms: the main form with one of each basic control and its
// menu, and a yes/no dialog opened modally from it. Every event is written to standard
// output as one line, so that tests driving the program from outside can follow it.
#pragma once

#include <string>

#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlMultiState.h"
#include "skin/controls/ControlPanel.h"
#include "skin/controls/ControlPicture.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

namespace demo {

// Writes the line to standard output at once.
void report(const std::string& line);

class DialogForm final : public skinner::Form {
 public:
  DialogForm(skinner::Form& owner, skinner::Properties& properties);
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool answered_yes() const { return yes_; }

 private:
  skinner::ControlMenuMain menu_;
  skinner::ControlButton caption_;
  skinner::ControlFrame question_;
  skinner::ControlButton yes_button_;
  skinner::ControlButton no_button_;
  bool yes_ = false;
};

class MainForm final : public skinner::Form {
 public:
  explicit MainForm(skinner::Properties& properties);
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool on_item_activated(skinner::Control* sender) override;
  bool on_command(const std::u16string& command) override;
  void on_other_instance_started(const std::u16string& command_line) override;
  // Digits typed anywhere set the count.
  bool on_char(std::u16string_view text) override;
  void load() override;

 private:
  void show_count();
  void show_volume();
  void set_status(const std::u16string& text);
  void open_dialog();

  skinner::ControlMenuMain menu_;
  skinner::ControlButton caption_;
  skinner::ControlFrame title_;
  skinner::ControlPicture bell_;
  skinner::ControlFrame info_;
  skinner::ControlCheckBox loud_;
  skinner::ControlMultiState volume_;
  skinner::ControlFrame volume_label_;
  skinner::ControlButton count_button_;
  skinner::ControlFrame count_label_;
  skinner::ControlPanel status_;
  skinner::ControlMenuItem open_item_;
  skinner::ControlMenuItem reset_item_;
  skinner::ControlMenuItem about_item_;
  skinner::ControlMenuItem quit_item_;
  int count_ = 0;
};

}  // namespace demo
