// The fixture clock form on the device, drawn through the display layer by the clock's
// application, as the clock program will draw its face:
//   clock_form SKIN_PATH
// Says "ready" once the form stands on the screen, "click ID" for every click (a calendar
// cell by its day), and "no skin" or "no display" when it cannot start.
#include <cstdio>
#include <string>

#include "clock_ui/Application.h"
#include "clock_ui/Properties.h"
#include "clock_ui/ScreenMetrics.h"
#include "clock_ui/tests/ClockForm.h"
#include "platform/kernel/Utf.h"

namespace {

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class FormApplication final : public skinner::Application {
 public:
  using Application::Application;

 protected:
  void frame_done() override {
    Application::frame_done();
    // Once the form has arrived and one whole frame shows it.
    if (!ready_ && top_form() && transition() == Transition::none && ++settled_frames_ == 2) {
      ready_ = true;
      report("ready");
    }
  }

 private:
  bool ready_ = false;
  int settled_frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FormApplication application(skinner::GameWithDisplay::Descriptor{u"Clock Form"});
  if (!application.get_display()) {
    report("no display");
    return 1;
  }
  const skinner::ScreenMetrics metrics = skinner::get_screen_metrics(application.get_display()->get_params());
  skinner::Properties holder;
  holder.load(u"", platform::utf8_to_utf16(argv[1]), metrics);
  if (!holder.has_skin()) {
    report("no skin");
    return 1;
  }
  clock_form_fixture::ClockForm form(holder, {metrics.width, metrics.height});
  form.on_click = [](const std::u16string& id) { report("click " + platform::utf16_to_utf8(id)); };
  application.push_form(form);
  const int result = application.run();
  application.pop_form();
  return result == 1 ? 0 : 1;
}
