// bellwick-skin-demo: a small skinned program that shows the skin engine's basic controls,
// its menus and a nested dialog on the device. Tests start it on a device and drive it from
// outside with bellwick-device key, tap, type and shot; it writes each event it sees as a line
// on standard output. A second start hands its command line to the first.
#include <string>
#include <utility>

#include "base/Application.h"
#include "platform/kernel/Utf.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "tools/skin-demo/DemoForms.h"

int main(int argc, char** argv) {
  std::u16string command_line = argc > 1 ? platform::utf8_to_utf16(argv[1]) : std::u16string();
  os::Application application(nullptr);
  if (application.show_running_instance_open_bracket(command_line, u"BellwickDemo")) {
    demo::report("handed over to the running demo");
    return 0;
  }
  std::unique_ptr<skinner::Properties> holder = skinner::create_skin_engine();
  skinner::load_skin(*holder, u"\\Program Files\\Bellwick Demo\\demo.skin",
                     u"\\Program Files\\Bellwick Demo\\english.lng", skinner::FormImpl::get_screen_size(),
                     skinner::FormImpl::get_work_area(false).second);
  {
    demo::MainForm form(*holder);
    // Later starts find the window from now on.
    application.release_instance_mutex();
    demo::report("ready");
    form.do_modal();
  }
  skinner::destroy_skin_engine(std::move(holder));
  demo::report("quit");
  return 0;
}
