// The fixture clock form as a program builds it: the skin's controls of "FormClock" and a
// calendar of December 2026 made in code from kinds (a weekday row, then the days from
// Tuesday the first, the 13th as today). Clicks go to `on_click` with the control's id, a
// calendar cell's by its text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/tests/ClockFormGrid.h"
#include "platform/kernel/Utf.h"

namespace clock_form_fixture {

class ClockForm final : public skinner::Container {
 public:
  ClockForm(skinner::Properties& holder, liba::Point screen)
      : Container(holder, u"FormClock", skinner::Mode::named, nullptr, {0, 0}, screen) {
    static constexpr const char16_t* weekdays[] = {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"};
    for (const char16_t* weekday : weekdays) {
      cells_.push_back(std::make_unique<skinner::ControlButton>(*this, u"KindWeekday", skinner::Mode::kind));
      cells_.back()->set_text(weekday);
    }
    for (int day = 1; day <= 31; ++day) {
      cells_.push_back(
          std::make_unique<skinner::ControlButton>(*this, day == 13 ? u"KindToday" : u"KindDay", skinner::Mode::kind));
      cells_.back()->set_text(platform::utf8_to_utf16(std::to_string(day)));
    }
    place_cells();
  }

  // A reload reads every control's rectangle from the skin again; kinds have none.
  void reload_skin() override {
    Container::reload_skin();
    place_cells();
  }

  bool on_click_broadcast(skinner::Control* sender, const liba::Point&) override {
    const auto* button = dynamic_cast<skinner::ControlButton*>(sender);
    if (on_click) on_click(sender->id().empty() && button ? button->text() : sender->id());
    return true;
  }

  std::function<void(const std::u16string&)> on_click;

 private:
  void place_cells() {
    const int scale = holder().store().scale();
    const CalendarGrid grid = calendar_grid(design_size().x / scale, design_size().y / scale);
    for (std::size_t index = 0; index < cells_.size(); ++index) {
      const int slot = static_cast<int>(index < 7 ? index : index + 1);
      cells_[index]->set_rect(
          {(grid.left + slot % 7 * grid.cell_width + 1) * scale, (grid.top + slot / 7 * grid.cell_height + 1) * scale},
          {(grid.cell_width - 2) * scale, (grid.cell_height - 2) * scale});
      cells_[index]->set_z_order(3);
    }
  }

  skinner::ControlButton background_{*this, u"btnBackground", skinner::Mode::named};
  skinner::ControlButton decoration_{*this, u"frmDecore", skinner::Mode::named};
  skinner::ControlButton time_{*this, u"lblTime", skinner::Mode::named};
  skinner::ControlButton date_{*this, u"lblDate", skinner::Mode::named};
  skinner::ControlButton alarms_{*this, u"btnAlarms", skinner::Mode::named};
  skinner::ControlButton settings_{*this, u"btnSettings", skinner::Mode::named};
  std::vector<std::unique_ptr<skinner::ControlButton>> cells_;
};

}  // namespace clock_form_fixture
