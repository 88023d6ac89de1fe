/*
 * Shows one of several pages at a time, with a one-row header grid and two scroll buttons, or a
 * menu when the header is hidden. ControlTabPage registers itself in its tab's list from its
 * constructor and removes itself in its destructor; the tab never owns the pages. show() makes one
 * page visible and hides the others, and on_page_shown then moves the header's current column to
 * it. The header grid asks the tab for its column count, its widths and its captions, and
 * selecting a column calls show. set_rect computes the widths and places the band, the buttons and
 * the pages. While the header is hidden, the tab registers as a menu item whose sub-menu lists the
 * pages by id, and on_command shows the one chosen.
 */
#include "skin/controls/ControlTab.h"

#include <algorithm>
#include <array>

#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/controls/TextDrawing.h"
#include "skin/menu/MenuEntries.h"

namespace skinner {

// ---- ControlPageSet ----

ControlPageSet::ControlPageSet(Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode) {}

ControlPageSet::~ControlPageSet() = default;

void ControlPageSet::on_page_shown() {}

// ---- ControlTabHeader ----

ControlTabHeader::ControlTabHeader(ControlTab& tab, std::u16string_view kind)
    : ControlGrid(tab.inner(), kind, Mode::kind), tab_(&tab) {}

ControlTabHeader::~ControlTabHeader() = default;

int ControlTabHeader::row_count() { return 1; }

int ControlTabHeader::column_count() { return static_cast<int>(tab_->pages().size()); }

// Clamped at 0 so that insets larger than the header give no negative row.
int ControlTabHeader::row_height() {
  // The one row fills the content, which is the header less the view's insets.
  return std::max(0, size().y - view_border_min().y - view_border_max().y);
}

int ControlTabHeader::column_width(int column) {
  const std::vector<int>& widths = tab_->header_widths();
  // Columns without an entry get width 0.
  if (column < 0 || column >= static_cast<int>(widths.size())) return 0;
  return widths[static_cast<std::size_t>(column)];
}

void ControlTabHeader::draw_item(int column, int, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                                 bool selected, bool highlighted) {
  // The cell's look is drawn before the bounds check, so a column without a page still gets its
  // background.
  const StateLook& look = get_item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  const std::vector<ControlTabPage*>& pages = tab_->pages();
  if (column < 0 || column >= static_cast<int>(pages.size())) return;
  draw_text(canvas, look.font, pages[static_cast<std::size_t>(column)]->caption(), position, size, look.colour,
            horizontal::CENTER, vertical::CENTER);
}

void ControlTabHeader::on_selection_changed() {
  ControlGrid::on_selection_changed();
  const int column = get_current_column();
  const std::vector<ControlTabPage*>& pages = tab_->pages();
  if (column < 0 || column >= static_cast<int>(pages.size())) return;
  ControlTabPage& page = *pages[static_cast<std::size_t>(column)];
  // A page that is already visible is left alone instead of being shown again.
  if (!page.own_visible()) tab_->show(page);
}

// ---- ControlTab ----

ControlTab::ControlTab(Container& container, std::u16string_view name, Mode mode)
    : ControlPageSet(container, name, mode) {
  header_ = std::make_unique<ControlTabHeader>(*this, get_string_property(u"KindGrid", u""));
  min_button_ = std::make_unique<ControlButton>(inner(), get_string_property(u"KindMin", u""), Mode::kind);
  max_button_ = std::make_unique<ControlButton>(inner(), get_string_property(u"KindMax", u""), Mode::kind);
  header_->set_z_order(0);
  min_button_->set_z_order(1);
  max_button_->set_z_order(1);
  min_button_->set_want_focus(false);
  max_button_->set_want_focus(false);
  // The pages take Left and Right themselves: the header would only steal the focus from them.
  header_->set_want_focus(false);
  // header_visible_ starts true, so only hiding it here changes anything, and that also joins the
  // form's menu.
  set_header_visible(!FormImpl::is_smartphone());
  load_tab();
  apply_rect();
}

ControlTab::~ControlTab() {
  // Leaves the menu first, while the tab is still whole.
  join_menu(false);
  // Pages that outlive the tab (an owner fault) must at least not call back into it.
  for (ControlTabPage* page : pages_) page->tab_ = nullptr;
  pages_.clear();
  max_button_.reset();
  min_button_.reset();
  header_.reset();
}

void ControlTab::load_tab() {
  header_height_ = get_scaled_int_property(u"HeaderHeight", 0);
  button_width_ = get_scaled_int_property(u"ButtonWidth", 0);
  text_border_ = get_scaled_int_property(u"TextBorder", 0);
  // Only the exact text "BOTTOM" puts the header below the pages; anything else puts it on top.
  bottom_ = get_string_property(u"Orientation", u"") == u"BOTTOM";
}

void ControlTab::load() {
  ControlPageSet::load();
  load_tab();
  apply_rect();
}

// ---- Events ----

bool ControlTab::on_click_broadcast(Control* sender, const liba::Point& point) {
  const bool back = sender == min_button_.get();
  if (!back && sender != max_button_.get()) return ControlPageSet::on_click_broadcast(sender, point);
  ControlScrollBar& bar = header_->horizontal_bar();
  // Half the header's width, e.g. 150 for a 300-wide header; set_position clamps at the ends.
  const int step = header_->size().x / 2;
  bar.set_position(bar.get_position() + (back ? -step : step), false);
  return true;
}

bool ControlTab::on_notify_2(Control* sender, std::intptr_t value) {
  if (sender == header_.get()) {
    const int column = header_->get_current_column();
    // The base handler runs in every case, after the focus move.
    if (column >= 0 && column < static_cast<int>(pages_.size())) pages_[static_cast<std::size_t>(column)]->set_focus();
  }
  return ControlPageSet::on_notify_2(sender, value);
}

bool ControlTab::on_command(const std::u16string& command) {
  // Only the first page with the id is shown, even when ids repeat.
  const auto found =
      std::find_if(pages_.begin(), pages_.end(), [&](const ControlTabPage* page) { return page->id() == command; });
  if (found == pages_.end()) return ControlPageSet::on_command(command);
  show(**found);
  return true;
}

bool ControlTab::on_menu_fill(Control* sender, MenuItemRecord& record) {
  // Only the tab's own sub-menu is filled here; each entry carries the page's id with the tab as
  // target, the same id that on_command matches.
  if (sender != this) return ControlPageSet::on_menu_fill(sender, record);
  for (ControlTabPage* page : pages_) {
    MenuItemRecord entry;
    entry.id = page->id();
    entry.target = this;
    entry.caption = page->caption();
    entry.checked = page->own_visible();
    record.children.push_back(std::move(entry));
  }
  return true;
}

// ---- Layout ----

void ControlTab::compute_header_widths() {
  // All four state looks are measured, so a cell is as wide as its caption in the widest font;
  // e.g. 40, 44, 42 and 46 with a text border of 4 give 54.
  const std::array<const StateLook*, 4> looks = {
      &header_->get_item_look(false, false), &header_->get_item_look(false, true), &header_->get_item_look(true, false),
      &header_->get_item_look(true, true)};
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    int widest = 0;
    for (const StateLook* look : looks) widest = std::max(widest, measure_text(look->font, pages_[i]->caption()).x);
    // Indexing relies on set_rect having sized header_widths_ to the page count.
    header_widths_[i] = widest + 2 * text_border_;
  }
}

void ControlTab::set_rect(const liba::Point& position, const liba::Point& size) {
  // The widths are sized to the page count first; with the header hidden they stay 0.
  header_widths_.assign(pages_.size(), 0);
  set_rect_without_layout(position, size);
  // Whatever else the tab's template holds keeps its anchors.
  const std::vector<Control*> children = inner().children();
  for (Control* child : children) {
    const bool own = child == header_.get() || child == min_button_.get() || child == max_button_.get() ||
                     std::find(pages_.begin(), pages_.end(), child) != pages_.end();
    if (!own) inner().layout_control(*child);
  }
  if (!header_visible_) {
    // Without a header each page takes the whole tab, and the header and buttons are not placed.
    for (ControlTabPage* page : pages_) page->set_rect(position, size);
    return;
  }

  // The band is clamped to the tab's height, e.g. a header height of 30 in a tab 20 high gives 20.
  const int band = std::clamp(header_height_, 0, std::max(size.y, 0));
  const int band_y = bottom_ ? position.y + size.y - band : position.y;
  const liba::Point pages_position{position.x, bottom_ ? position.y : position.y + band};
  const liba::Point pages_size{size.x, size.y - band};
  for (ControlTabPage* page : pages_) page->set_rect(pages_position, pages_size);

  compute_header_widths();
  int total = 0;
  for (int width : header_widths_) total += width;
  // The scroll buttons get width only when the captions overflow the tab.
  const int buttons = total > size.x ? button_width_ : 0;

  const int count = static_cast<int>(pages_.size());
  const int spare = size.x - total;
  if (stretch_ && count > 0 && spare > 0) {
    // Each page gets the whole share and its rounded part of the remainder, so that the
    // parts add up to the spare width exactly.
    const int share = spare / count;
    const int remainder = spare % count;
    int given = 0;
    for (int i = 0; i < count; ++i) {
      // Running totals of the remainder spread evenly, so the parts add up to it exactly; e.g.
      // spare 10 over 4 pages: share 2, remainder 2, totals 1, 1, 2, 2, widths +3, +2, +3, +2.
      const int upto = ((i + 1) * remainder * 2 + count) / (2 * count);
      header_widths_[static_cast<std::size_t>(i)] += share + upto - given;
      given = upto;
    }
  }

  // The grid sits between the buttons and never gets a negative width.
  const int grid_width = std::max(0, size.x - 2 * buttons);
  min_button_->set_rect({position.x, band_y}, {buttons, band});
  max_button_->set_rect({position.x + size.x - buttons, band_y}, {buttons, band});
  header_->set_rect({position.x + buttons, band_y}, {grid_width, band});
}

// ---- Pages ----

void ControlTab::on_page_shown() {
  ControlTabPage* page = visible_page();
  if (!page) {
    // With no visible page the column is cleared only when there are no pages at all.
    if (pages_.empty()) header_->set_current_column(-1);
    return;
  }
  const int column = index_of(page);
  // The header's current and shown column follow the page's index, and then the header updates.
  header_->set_current_column(column);
  header_->show_column(column);
  header_->update();
}

ControlTabPage* ControlTab::visible_page() const {
  // If several pages are visible, the first in the list counts.
  for (ControlTabPage* page : pages_)
    if (page->own_visible()) return page;
  return nullptr;
}

int ControlTab::index_of(const ControlTabPage* page) const {
  const auto found = std::find(pages_.begin(), pages_.end(), page);
  // -1 for a null or unregistered page.
  return found == pages_.end() ? -1 : static_cast<int>(found - pages_.begin());
}

void ControlTab::show(ControlTabPage& page) {
  page.set_visible(true);
  // While the tab itself is hidden the page is not activated, so the others go here too.
  for (ControlTabPage* other : pages_)
    if (other != &page) other->set_visible(false);
  on_page_shown();
  repaint();
}

void ControlTab::show_page(std::u16string_view id) {
  const std::vector<ControlTabPage*> pages = pages_;
  // Each matching page is shown in turn, so the last match is the one left visible.
  for (ControlTabPage* page : pages)
    if (page->id() == id) show(*page);
}

void ControlTab::step_page(int direction) {
  const int current = index_of(visible_page());
  // Without a visible page, or past either end, nothing happens and there is no wrap-around.
  if (current < 0) return;
  const int next = current + direction;
  if (next < 0 || next >= static_cast<int>(pages_.size())) return;
  ControlTabPage& page = *pages_[static_cast<std::size_t>(next)];
  show(page);
  page.set_focus();
}

void ControlTab::add_page(ControlTabPage& page) {
  pages_.push_back(&page);
  // The layout runs after the push, so header_widths_ covers the new page.
  apply_rect();
  if (pages_.size() == 1) {
    page.set_visible(true);
    page.set_focus();
  } else {
    page.set_visible(false);
  }
  on_page_shown();
}

void ControlTab::remove_page(ControlTabPage& page) {
  const int index = index_of(&page);
  // An unregistered page is ignored, so a second removal does nothing.
  if (index < 0) return;
  pages_.erase(pages_.begin() + index);
  // Hidden first, so that the focus leaves it before it goes; the page shown next takes the
  // inner focus when nothing else holds it.
  if (page.own_visible()) page.set_visible(false);
  // The header's columns must follow the page count before it paints again.
  apply_rect();
  // When the removed page was the visible one, the last remaining page is shown; otherwise the
  // header only resynchronises.
  if (!pages_.empty() && !visible_page())
    show(*pages_.back());
  else
    on_page_shown();
  repaint();
}

// ---- Header visibility and the menu ----

void ControlTab::set_header_visible(bool visible) {
  if (visible == header_visible_) return;
  header_visible_ = visible;
  header_->set_visible(visible);
  min_button_->set_visible(visible);
  max_button_->set_visible(visible);
  // The tab is in the form's menu exactly while the header is hidden.
  join_menu(!visible);
  apply_rect();
}

void ControlTab::set_stretch_headers(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  apply_rect();
}

void ControlTab::join_menu(bool join) {
  // in_menu_ changes only when there is an owner form, so a call made without one takes effect on
  // a later call.
  if (join == in_menu_) return;
  Form* form = container().owner_form();
  if (!form) return;
  in_menu_ = join;
  if (join) {
    form->register_menu_item(*this);
    return;
  }
  // A form being destroyed has already left the live forms and let go of its entries.
  if (is_live_form(form)) form->unregister_menu_item(*this);
}

void ControlTab::get_record(MenuItemRecord& record) {
  record = MenuItemRecord{};
  record.id = std::u16string(kBindingTab);
  record.target = this;
  record.caption = get_caption();
  record.enabled = is_enabled();
  // Marked as a sub-menu, whose entries fill_sub_menu builds through on_menu_fill with the tab as
  // sender.
  record.sub_menu = true;
}

void ControlTab::fill_sub_menu(MenuItemRecord& record) { on_menu_fill(this, record); }

std::u16string ControlTab::get_caption() { return translate(kBindingTab, u"View"); }

// ---- ControlTabPage ----

ControlTabPage::ControlTabPage(ControlTab& tab, std::u16string_view name, Mode mode, Properties* properties)
    : ControlPanel(tab.inner(), name, mode, properties), tab_(&tab) {
  // The caption is read before add_page lays the tab out, so its width is measured.
  caption_ = get_string_property(u"Text", u"");
  tab.add_page(*this);
}

ControlTabPage::~ControlTabPage() {
  // tab_ is null when the tab was destroyed first.
  if (tab_) tab_->remove_page(*this);
}

void ControlTabPage::set_active(bool active) {
  ControlPanel::set_active(active);
  // A page being deactivated, or one with no tab, stops after the panel's handling.
  if (!active || !tab_) return;
  const std::vector<ControlTabPage*> pages = tab_->pages();
  for (ControlTabPage* other : pages)
    if (other != this) other->set_visible(false);
  tab_->on_page_shown();
  tab_->repaint();
}

bool ControlTabPage::on_key_down(int key) {
  if (ControlPanel::on_key_down(key)) return true;
  // Other keys are left unhandled; Left and Right are reported as handled even at the ends or
  // without a tab.
  if (key != key::LEFT && key != key::RIGHT) return false;
  if (tab_) tab_->step_page(key == key::LEFT ? -1 : 1);
  return true;
}

void ControlTabPage::load() {
  ControlPanel::load();
  // The new caption's width is measured at the next layout.
  caption_ = get_string_property(u"Text", u"");
}

}  // namespace skinner
