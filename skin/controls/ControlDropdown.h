// The drop-down family: a panel with a button that opens a small form below or above the
// control and runs it until it closes (ControlDropdown); the list of text items inside that
// form (ControlDropdownList); and the combo box, which shows the chosen item's text in a
// frame beside the button (ControlCombo, ControlComboText).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/ControlPanel.h"

namespace skinner {

class FormCombo;

class ControlDropdown : public ControlPanel {
 public:
  // The panel, its button (made from the kind "ButtonKind") and the drop-down's properties.
  ControlDropdown(Container& container, std::u16string_view name, Mode mode);
  ~ControlDropdown() override;

  // ---- Events ----
  // A click of its own button opens the drop-down, or closes the open one; any other click
  // inside is consumed.
  bool on_click_broadcast(Control* sender, const liba::Point& point) override;
  // Unlike a plain panel it does not take its container's focus when a control inside is
  // given the focus.
  bool on_focus_changed(Control* sender) override;

  // ---- Control operations ----
  // Repaints only: the controls inside do not become active.
  void on_focus_gained() override;
  // The controls inside first; otherwise the action key clicks the button, handled.
  bool on_key_down(int key) override;
  // The content fills the rectangle less the button, which takes ButtonWidth at the right;
  // done again even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  void load() override;

  // ---- The family's own operations ----
  // The control beside the button; none here.
  virtual Control* get_content();
  // Makes the drop-down form at (position, size) of the form, replacing an earlier one.
  virtual void create_dropdown(const liba::Point& position, const liba::Point& size);

  // Nothing while open. Otherwise makes the drop-down (DropdownSize; a width of 0 is the
  // control's width) where dropdown_position puts it, runs it until it closes, raises
  // on_notify_23 (this control as sender) and deletes it.
  void open();
  // Closes the open drop-down, if any.
  void close();
  bool is_open() const { return dropdown_ != nullptr; }
  // Above the control when a drop-down of that height would end below the form and there is
  // room above it; below it otherwise, even when it then overflows.
  liba::Point dropdown_position(int height) const;

  FormCombo* dropdown() const { return dropdown_.get(); }
  ControlButton& button() { return button_; }
  int button_width() const { return button_width_; }
  const liba::Point& dropdown_size() const { return dropdown_size_; }
  const std::u16string& dropdown_form() const { return dropdown_form_; }

 protected:
  // A kind named by a string property of the control; none for a control made by code.
  std::u16string kind_property(std::u16string_view key) const;

 private:
  void load_dropdown();

  int button_width_ = 0;
  std::unique_ptr<FormCombo> dropdown_;
  liba::Point dropdown_size_;
  std::u16string dropdown_form_;
  ControlButton button_;
};

// A drop-down whose form holds a list (made from the kind "ListKind") of the texts the owner
// gives; the control is the list's item source. Moving inside the open list raises nothing
// outside; the change is announced once, when the drop-down closes. Item drawing is left to
// the concrete control.
class ControlDropdownList : public ControlDropdown, public ListItemSource {
 public:
  ControlDropdownList(Container& container, std::u16string_view name, Mode mode);
  ~ControlDropdownList() override;

  // ---- Events ----
  // From its own list: consumed. Others are passed on.
  bool on_item_activated(Control* sender) override;
  // An item click in the list closes the drop-down, then passes on (the list is the sender).
  bool on_notify_2(Control* sender, std::intptr_t value) override;
  // Its own drop-down closed: passed on, the list goes, and a current index that differs from
  // the one at opening raises on_item_activated once.
  bool on_notify_23(Control* sender, std::intptr_t value) override;

  // The form, then the list in it, focused, at the current index.
  void create_dropdown(const liba::Point& position, const liba::Point& size) override;

  // ---- ListItemSource ----
  int row_count() override;
  int column_count() override;
  // One share: the single column fills the list.
  int column_width(int column) override;
  // Nothing when unchanged. Otherwise stores it; the open list follows; while closed the
  // control raises on_item_activated at once.
  void on_current_changed(int row) override;

  int current_index() const { return current_; }
  // The index current when the drop-down opened; -1 when none is open.
  int index_at_opening() const { return index_at_opening_; }
  // The item texts; the owner calls update_text (combo boxes) afterwards.
  const std::vector<std::u16string>& texts() const { return texts_; }
  void set_texts(std::vector<std::u16string> texts) { texts_ = std::move(texts); }
  // The list of the open drop-down; null while closed.
  ControlList* list() const { return list_.get(); }

 private:
  std::unique_ptr<ControlList> list_;
  int current_ = -1;
  int index_at_opening_ = -1;
  std::vector<std::u16string> texts_;
};

// A drop-down list with a frame (made from the kind "EditKind") beside the button.
class ControlCombo : public ControlDropdownList {
 public:
  ControlCombo(Container& container, std::u16string_view name, Mode mode);
  ~ControlCombo() override;

  Control* get_content() override;

  // The open list takes the texts again; the frame shows the current item's text, or nothing
  // when the index lies outside the texts. The owner calls it after changing either.
  void update_text();
  ControlFrame& frame() { return frame_; }

 protected:
  void show_current_text();

 private:
  ControlFrame frame_;
};

// The combo box of the forms: items are drawn as text in the list's looks.
class ControlComboText : public ControlCombo {
 public:
  ControlComboText(Container& container, std::u16string_view name, Mode mode);
  ~ControlComboText() override;

  // The frame shows the current text; the event is passed on unless it comes from the list.
  bool on_item_activated(Control* sender) override;

  // The list's item look over the cell, and the text in the look's font and colour, inset by
  // the list's BorderMin, BorderMax and Indent, at the left and centred vertically.
  void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override;
};

}  // namespace skinner
