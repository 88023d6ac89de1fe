// The settings program "BellwickSettings": the alarms and reminders, the skin and language,
// the talking clock, the attention sound and the preferences of the clock program. One copy
// runs at a time; a later start hands its command line to it and ends.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Application.h"
#include "model/AppModel.h"
#include "platform/kernel/Utf.h"
#include "settings_app/FormMain.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"

namespace {

// The program's own skin; the skin chosen in the settings is the clock program's.
constexpr std::u16string_view kSettingsSkin = u"%app_path%/settings.skin";

int WinMain(HINSTANCE instance, HINSTANCE, const std::u16string& command_line, int) {
  os::Application application(instance);
  if (application.show_running_instance_open_bracket(command_line, u"BellwickSettings")) return 0;
  std::optional<os::WaitCursor> wait_cursor(std::in_place);
  std::unique_ptr<skinner::Properties> holder = skinner::create_skin_engine();
  {
    AppModel model;
    // The language comes from the settings before the skin, so the first form is already
    // in the user's language.
    skinner::load_skin(*holder, kSettingsSkin, model.get_settings().get_language(),
                       skinner::FormImpl::get_screen_size(), skinner::FormImpl::get_work_area(false).second);
    FormMain form(nullptr, *holder);
    wait_cursor.reset();
    // Only now: a second start until here waits for the window, and then finds it.
    application.release_instance_mutex();
    form.do_modal();
  }
  skinner::destroy_skin_engine(std::move(holder));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string command_line = argc > 1 ? platform::utf8_to_utf16(argv[1]) : std::u16string();
  return WinMain(nullptr, nullptr, command_line, SW_SHOWNORMAL);
}
