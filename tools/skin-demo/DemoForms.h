// The demonstration program's forms: the main form with one of each basic control and its
// menu, a yes/no dialog opened modally from it, and a form of the richer controls (text,
// combo box, a long list, calendar, slider and file browser) on tab pages. Every event is
// written to standard output as one line, so that tests driving the program from outside can
// follow it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/DateTime.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlDateTime.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/ControlEdit.h"
#include "skin/controls/ControlFileList.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/ControlMultiState.h"
#include "skin/controls/ControlPanel.h"
#include "skin/controls/ControlPicture.h"
#include "skin/controls/ControlTab.h"
#include "skin/controls/ControlTrack.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

namespace demo {

// Writes the line to standard output at once.
void report(const std::string& line);
// The form's status strip (the panel "pnlStatus" and its frame "lblStatus") shows the text.
void set_status(skinner::ControlPanel& status, const std::u16string& text);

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

// The richer controls, each of which reports what the user did with it: "event NAME what=...".
class ControlsForm final : public skinner::Form, private skinner::ListItemSource {
 public:
  static constexpr int kRowCount = 200;
  static constexpr int kPeriodCount = 6;

  ControlsForm(skinner::Form& owner, skinner::Properties& properties);
  ~ControlsForm() override;

  bool on_item_activated(skinner::Control* sender) override;
  bool on_text_changed(skinner::Control* sender, std::intptr_t value) override;
  bool on_track(skinner::Control* sender, std::intptr_t first, std::intptr_t second) override;
  bool on_value_changed(skinner::Control* sender, std::intptr_t value) override;
  bool on_notify_12(skinner::Control* sender) override;
  bool on_command(const std::u16string& command) override;
  // Back that no control takes closes the form.
  bool on_key_down(int key) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  void load() override;

 private:
  // Runs a piece of the form's work once the messages a window already had were handled:
  // after the form showed itself, and after each key and tap of the calendar's own window,
  // which never pass through the form.
  class WindowWatch final : public skinner::ControlSubclass {
   public:
    WindowWatch(std::function<void()> work, bool after_input) : work_(std::move(work)), after_input_(after_input) {}
    ~WindowWatch() override;
    void post();
    LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

   private:
    std::function<void()> work_;
    bool after_input_;
  };

  // ---- ListItemSource, for the rows of lstRows ----
  void draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override;
  int row_count() override { return kRowCount; }
  int column_count() override { return 1; }
  void on_current_changed(int) override {}
  int column_width(int) override { return -1; }

  // Writes the line "event NAME DETAIL" and shows "NAME DETAIL" in the status strip; nothing
  // while the form is being built.
  void event(std::string_view name, const std::string& detail);
  std::u16string translate(std::u16string_view key) const;
  void watch_date();
  void check_date();
  void check_folder();
  void show_volume();
  void reset();

  // Before the controls: they raise events while they are being made (and taken apart).
  bool built_ = false;
  skinner::ControlMenuMain menu_;
  skinner::ControlButton caption_;
  skinner::ControlTab tab_;
  skinner::ControlTabPage text_page_;
  skinner::ControlTabPage list_page_;
  skinner::ControlTabPage date_page_;
  skinner::ControlTabPage files_page_;
  skinner::ControlEdit name_;
  skinner::ControlComboText period_;
  skinner::ControlList rows_;
  skinner::ControlDateTime date_;
  skinner::ControlFrame volume_label_;
  skinner::ControlProgress volume_;
  skinner::ControlFileBrowser files_;
  skinner::ControlPanel status_;
  skinner::ControlMenuItem done_item_;
  skinner::ControlMenuItem reset_item_;
  WindowWatch shown_watch_{[this] { report("controls open"); }, false};
  WindowWatch date_watch_{[this] { check_date(); }, true};
  os::DateTime shown_date_;
  std::u16string shown_folder_;
  int shown_top_row_ = 0;
};

class MainForm final : public skinner::Form {
 public:
  explicit MainForm(skinner::Properties& properties);
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool on_item_activated(skinner::Control* sender) override;
  bool on_command(const std::u16string& command) override;
  bool on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) override;
  void on_other_instance_started(const std::u16string& command_line) override;
  // Digits typed anywhere set the count.
  bool on_char(std::u16string_view text) override;
  void load() override;

 private:
  void show_count();
  void show_volume();
  void set_status(const std::u16string& text);
  void open_dialog();
  void open_controls();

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
  skinner::ControlMenuItem controls_item_;
  // About and Quit, so that a Pocket PC's bar holds every entry.
  skinner::ControlMenuItemPopup more_item_;
  int count_ = 0;
};

}  // namespace demo
