/*
 * Implements the settings program's first form and the grid that lists its option forms. Row i
 * takes its icon property and caption key from kOptionRows[i], and open_option maps the same index
 * to its form, so both orders must agree. The grid reads its pictures at construction and again on
 * each load, then draws a stripe or the state look behind every cell. Key presses and taps both
 * lead to open_option.
 */
#include "settings_app/FormMain.h"

#include <memory>

#include "settings_app/options/FormPreference.h"
#include "settings_app/options/FormSignal.h"
#include "settings_app/options/FormSkin.h"
#include "settings_app/options/FormTime.h"
#include "settings_app/schedule/FormSchedule.h"
#include "skin/controls/TextDrawing.h"

using skinner::Mode;

namespace {

// icon names a picture property of the skin; caption_key is the language key that translate looks
// up.
struct OptionRow {
  std::u16string_view icon;
  std::u16string_view caption_key;
};

// The order must match the cases in open_option: row 0 reminders through row 4 preferences.
constexpr OptionRow kOptionRows[FormMain::OptionList::kRowCount] = {
    {u"pReminder", u"mitReminders"},    {u"pSkin", u"mitSkin"}, {u"pTime", u"mitVoiceClock"}, {u"pSignal", u"mitAlarm"},
    {u"pPreference", u"mitPreference"},
};

// Guards every lookup in kOptionRows against rows outside 0..4.
bool is_row(int row) { return row >= 0 && row < FormMain::OptionList::kRowCount; }

// Centred in the cell; an icon larger than its cell is cut evenly on both sides.
int centred_offset(int cell, int picture) { return static_cast<int>((cell - picture) / 2.0); }

template <typename OptionForm>
void run_option(skinner::Form& owner, skinner::Properties& properties) {
  // The unique_ptr deletes the option form as soon as its modal run returns.
  auto form = std::make_unique<OptionForm>(&owner, properties);
  form->do_modal();
}

}  // namespace

FormMain::OptionList::OptionList(FormMain& form, skinner::Container& container, std::u16string_view name, Mode mode)
    : ControlGrid(container, name, mode), form_(form) {
  // Pictures first, so the first drawing already has them; row 0 starts out current.
  load_pictures();
  set_current(0);
}

FormMain::OptionList::~OptionList() = default;

void FormMain::OptionList::load() {
  ControlGrid::load();
  // A reload of the skin can change the pictures, so they are read again and the grid redrawn.
  load_pictures();
  update();
}

void FormMain::OptionList::load_pictures() {
  for (int row = 0; row < kRowCount; ++row)
    icons_[static_cast<std::size_t>(row)] = get_picture_property(kOptionRows[row].icon, skinner::Picture());
  stripe_ = get_picture_property(u"ItemNormalOde", skinner::Picture());
}

std::u16string_view FormMain::OptionList::caption_key(int row) {
  return is_row(row) ? kOptionRows[row].caption_key : std::u16string_view();
}

int FormMain::OptionList::column_width(int column) {
  // Only the first icon sets the width: a 32-wide icon gives 32 + 10 = 42. The caption column
  // returns -1.
  if (column == 0) return icons_[0].get_size().x + OptionList::kIconColumnMargin;
  return -1;
}

void FormMain::OptionList::draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position,
                                     const liba::Point& size, bool selected, bool highlighted) {
  if (!is_row(row)) return;
  const skinner::StateLook& look = get_item_look(selected, highlighted);
  // Rows 0, 2 and 4 get the stripe unless selected; odd rows and the selected row get the look's
  // picture.
  if (row % 2 == 0 && !selected)
    stripe_.draw(canvas, position, size);
  else
    look.picture.draw(canvas, position, size);
  if (column == 0) {
    const skinner::Picture& picture = icons_[static_cast<std::size_t>(row)];
    const liba::Point picture_size = picture.get_size();
    // For example a 32-pixel icon in a 42-pixel cell goes 5 in; a 50-pixel icon in the same cell
    // goes 4 pixels to the left of the cell.
    picture.draw(
        canvas,
        {position.x + centred_offset(size.x, picture_size.x), position.y + centred_offset(size.y, picture_size.y)},
        picture_size);
    return;
  }
  // Column 1 only: the caption stands inset from the left and is centred vertically.
  skinner::draw_text(canvas, look.font, translate(caption_key(row)),
                     {position.x + OptionList::kCaptionInset, position.y}, {size.x - OptionList::kCaptionInset, size.y},
                     look.colour, skinner::horizontal::LEFT, skinner::vertical::CENTER);
}

bool FormMain::OptionList::on_key_down(int key) {
  // Only the action key opens a form; every other key goes to the grid.
  if (key != skinner::key::ACTION) return ControlGrid::on_key_down(key);
  form_.open_option(get_current());
  return true;
}

void FormMain::OptionList::on_item_clicked(const skinner::CellEvent& event) {
  // The grid handles the tap first, then the tapped row's form opens; rows outside 0..4 open
  // nothing.
  ControlGrid::on_item_clicked(event);
  form_.open_option(event.row);
}

FormMain::FormMain(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormMain"),
      menu_(*this, u"menu", Mode::named),
      options_(*this, *this, u"listOptions", Mode::named),
      close_item_(*this, u"mitClose", u"Close", 1, skinner::kBindingOk) {
  // Focus starts on the list, so the action key opens the current row at once.
  options_.set_focus();
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormMain::~FormMain() = default;

bool FormMain::on_command(const std::u16string& command) {
  if (command != u"mitClose") return Form::on_command(command);
  close();
  return true;
}

void FormMain::open_option(int index) {
  switch (index) {
    case 0:
      run_option<FormSchedule>(*this, properties());
      break;
    case 1:
      run_option<FormSkin>(*this, properties());
      break;
    case 2:
      run_option<FormTime>(*this, properties());
      break;
    case 3:
      run_option<FormSignal>(*this, properties());
      break;
    case 4:
      run_option<FormPreference>(*this, properties());
      break;
    // Indexes outside 0..4 open nothing.
    default:
      break;
  }
}
