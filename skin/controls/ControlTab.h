// Pages shown one at a time. On a touch screen a header row of one cell per page (a grid
// whose current column is the visible page) sits above or below the pages, with two buttons
// that scroll it when the captions do not fit; on a Smartphone the header is hidden and the
// pages are offered as a sub-menu of the form's menu instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlGrid.h"
#include "skin/controls/ControlPanel.h"
#include "skin/menu/MenuManager.h"

namespace skinner {

class ControlTab;
class ControlTabPage;

// A panel with an ordered list of pages it does not own.
class ControlPageSet : public ControlPanel {
 public:
  ControlPageSet(Container& container, std::u16string_view name, Mode mode);
  ~ControlPageSet() override;

  // A page became the visible one (or the pages changed).
  virtual void on_page_shown();

  const std::vector<ControlTabPage*>& pages() const { return pages_; }

 protected:
  std::vector<ControlTabPage*> pages_;
};

// The header row: one column per page, one row as high as the header itself.
class ControlTabHeader final : public ControlGrid, public ColumnSelectionModel {
 public:
  // Made from the kind in the tab's inner container.
  ControlTabHeader(ControlTab& tab, std::u16string_view kind);
  ~ControlTabHeader() override;

  int row_count() override;
  int column_count() override;
  int row_height() override;
  // The tab's header width of the page.
  int column_width(int column) override;
  // The look of the cell stretched over it and the page's caption centred in it.
  void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override;
  // A new current column (by pen) shows its page.
  void on_selection_changed() override;

 private:
  ControlTab* tab_;
};

class ControlTab : public ControlPageSet, public MenuManager::Item {
 public:
  // The header grid ("KindGrid") and the scroll buttons ("KindMin", "KindMax") are made in
  // the inner container; on a Smartphone the header is hidden and the tab joins the form's
  // menu.
  ControlTab(Container& container, std::u16string_view name, Mode mode);
  // The pages (which live in the tab) must already be gone.
  ~ControlTab() override;

  // ---- Events ----
  // The scroll buttons scroll the header by half its width.
  bool on_click_broadcast(Control* sender, const liba::Point& point) override;
  // An item click on the header focuses the page of its current column.
  bool on_notify_2(Control* sender, std::intptr_t value) override;
  // A page's id shows that page (the sub-menu's entries carry the ids).
  bool on_command(const std::u16string& command) override;
  // Fills the tab's own sub-menu with the pages, the visible one checked.
  bool on_menu_fill(Control* sender, MenuItemRecord& record) override;

  // ---- Control ----
  // Lays the header, the buttons and the pages out, even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  void load() override;

  // ---- ControlPageSet ----
  // The header's current column follows the first visible page.
  void on_page_shown() override;

  // ---- MenuManager::Item (registered while the header is hidden) ----
  void get_record(MenuItemRecord& record) override;
  void fill_sub_menu(MenuItemRecord& record) override;
  // The language text of the binding word, "View" without one.
  std::u16string get_caption() override;
  std::u16string get_binding() override { return std::u16string(kBindingTab); }
  int get_order() override { return kMenuOrder; }

  // ---- The tab's own operations ----
  // Nothing when unchanged; otherwise shows or hides the header and its buttons, leaves or
  // joins the form's menu and lays the tab out again.
  void set_header_visible(bool visible);
  // The header cells share the spare width.
  void set_stretch_headers(bool stretch);
  // Shows every page whose id is the text (which hides the others).
  void show_page(std::u16string_view id);
  // Shows the page and hides the others.
  void show(ControlTabPage& page);
  // The page before (-1) or after (+1) the visible one, shown and focused; nothing past the
  // ends.
  void step_page(int direction);
  // The first visible page, null when none is.
  ControlTabPage* visible_page() const;

  bool header_visible() const { return header_visible_; }
  bool stretch_headers() const { return stretch_; }
  bool bottom() const { return bottom_; }
  int header_height() const { return header_height_; }
  int button_width() const { return button_width_; }
  int text_border() const { return text_border_; }
  // One per page, as of the last layout.
  const std::vector<int>& header_widths() const { return header_widths_; }
  ControlTabHeader& header() const { return *header_; }
  ControlButton& min_button() const { return *min_button_; }
  ControlButton& max_button() const { return *max_button_; }

  static constexpr int kMenuOrder = -10;

 private:
  friend class ControlTabPage;

  void load_tab();
  void add_page(ControlTabPage& page);
  void remove_page(ControlTabPage& page);
  void compute_header_widths();
  void join_menu(bool join);
  int index_of(const ControlTabPage* page) const;

  std::unique_ptr<ControlTabHeader> header_;
  std::unique_ptr<ControlButton> min_button_;
  std::unique_ptr<ControlButton> max_button_;
  std::vector<int> header_widths_;
  int header_height_ = 0;
  int button_width_ = 0;
  int text_border_ = 0;
  bool bottom_ = false;
  bool header_visible_ = true;
  bool stretch_ = false;
  bool in_menu_ = false;
};

// One page of a tab: a panel in the tab's inner container with a caption.
class ControlTabPage : public ControlPanel {
 public:
  // Registers with the tab: the first page is shown and focused, later ones start hidden.
  ControlTabPage(ControlTab& tab, std::u16string_view name, Mode mode, Properties* properties = nullptr);
  // Leaves the tab; when the visible page goes, the last remaining one is shown.
  ~ControlTabPage() override;

  // Becoming visible hides the tab's other pages.
  void set_active(bool active) override;
  // The children first; then Left and Right step through the pages (handled at the ends too).
  bool on_key_down(int key) override;
  // The panel's load and the caption.
  void load() override;

  ControlTab& tab() const { return *tab_; }
  const std::u16string& caption() const { return caption_; }

 private:
  friend class ControlTab;

  ControlTab* tab_;
  std::u16string caption_;
};

}  // namespace skinner
