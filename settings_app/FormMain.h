// The settings program's first form: the list of its five option forms (alarms and reminders,
// skin and language, talking clock, attention sound, preferences). Choosing a row runs that
// form modally over this one; "mitClose" on the left soft key ends the program.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "skin/Form.h"
#include "skin/controls/ControlGrid.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class FormMain final : public skinner::Form {
 public:
  // One row per option form: its icon and its translated caption, every other row striped.
  // A row opens its form on the action key or on a tap; moving the selection opens nothing.
  class OptionList final : public skinner::ControlGrid, public skinner::ListSelectionModel {
   public:
    static constexpr int kRowCount = 5;
    // The icon column is this much wider than the first icon.
    static constexpr int kIconColumnMargin = 10;
    // The caption stands this far in from its cell's left edge.
    static constexpr int kCaptionInset = 7;

    OptionList(FormMain& form, skinner::Container& container, std::u16string_view name, skinner::Mode mode);
    ~OptionList() override;

    int row_count() override { return kRowCount; }
    int column_count() override { return 2; }
    // The icon column is as wide as the first icon and its margin; the caption takes the rest.
    int column_width(int column) override;
    void draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                   bool selected, bool highlighted) override;
    // The action key opens the current row's form; other keys move through the rows.
    bool on_key_down(int key) override;
    void on_item_clicked(const skinner::CellEvent& event) override;
    void load() override;

    // The language key of the row's caption; empty outside the rows.
    static std::u16string_view caption_key(int row);
    const skinner::Picture& icon(int row) const { return icons_.at(static_cast<std::size_t>(row)); }
    const skinner::Picture& stripe() const { return stripe_; }

   private:
    void load_pictures();

    FormMain& form_;
    std::array<skinner::Picture, kRowCount> icons_;
    skinner::Picture stripe_;
  };

  FormMain(skinner::Form* owner, skinner::Properties& properties);
  ~FormMain() override;

  // "mitClose" closes the form; other commands are not the form's.
  bool on_command(const std::u16string& command) override;

  // Runs the option form of the row (0 FormSchedule, 1 FormSkin, 2 FormTime, 3 FormSignal,
  // 4 FormPreference) modally over this form and deletes it when it closes. Any other index
  // does nothing.
  void open_option(int index);

  OptionList& option_list() { return options_; }
  skinner::ControlMenuItem& close_item() { return close_item_; }

 private:
  skinner::ControlMenuMain menu_;
  OptionList options_;
  skinner::ControlMenuItem close_item_;
};
