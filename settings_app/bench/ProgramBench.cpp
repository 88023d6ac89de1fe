// The settings program as a whole, on a temporary headless device at 240x320 with the built
// programs and data installed, a settings file and an alarm list of 30 alarms:
//   settings_program_bench startup [RUNS]  a start to its first painted main menu, beside /bin/true:
//                                          the time and the processor time (user and system)
//   settings_program_bench steps [RUNS]    the same start's steps, each timed in a fresh process
//                                          that does them one by one as the program does, in time
//                                          and in processor time
// Whole-process figures: the program is the built one, started as the device starts it.
// Run it pinned (taskset -c N) so that the yardstick and the program share one processor. The
// processor times hold on a busy machine too; the times and their ratio need a quiet one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Application.h"
#include "base/File.h"
#include "base/StringTranslator.h"
#include "base/ZipFile.h"
#include "model/Alarm.h"
#include "model/AlarmList.h"
#include "model/AlarmType.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ProgramFigures.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/WindowTable.h"
#include "settings_app/FormMain.h"
#include "skin/FormImpl.h"
#include "skin/Picture.h"
#include "skin/Properties.h"
#include "skin/PropertiesImpl.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/window.h"


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::testing::CostSeries;
using platform::testing::median;
using platform::testing::print_series;
using platform::testing::process_cpu_ms;
using platform::testing::screen_fetch_cpu_ms;
using platform::testing::true_run;
using platform::testing::visible_screen;
using platform::testing::wait_for_screen;
using platform::window::screen::ScreenImage;

constexpr char16_t kProgram[] = u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";
constexpr char16_t kWindowClass[] = u"SkinnerClass_BellwickSettings";
constexpr char16_t kSkin[] = u"%app_path%/settings.skin";
constexpr int kAlarms = 30;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  // Finely, so that the figures measure the program rather than the polling.
  return platform::testing::wait_until(done, limit, 1ms);
}

bool alive(pid_t pid) { return platform::testing::process_alive(static_cast<pid_t>(pid)); }

// Closes the menu as its soft key would; a program that does not end is killed.
void end_program(pid_t pid) {
  if (pid <= 0) return;
  if (HWND window = FindWindowW(kWindowClass, nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (!wait_until([&] { return !alive(pid); }, 5s)) {
    kill(pid, SIGKILL);
    wait_until([&] { return !alive(pid); }, 5s);
  }
  waitpid(pid, nullptr, WNOHANG);
  wait_until([] { return FindWindowW(kWindowClass, nullptr) == nullptr; }, 2s);
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The device with everything installed, the settings in English and a list of alarms of
// every kind, so that both of the model's files are read and parsed at each start.
class Device final {
 public:
  Device() : device_("pocketpc-240x320") {
    platform::testing::ChildProcess install({BELLWICK_DEVICE_TOOL, "install"});
    installed_ = install.exit_code(60s) == 0;
    std::ofstream(folder() / "settings.ini", std::ios::binary)
        << "<Settings><Appearance language=\"%app_path%/languages/English.lng\"/>"
           "<Preference volume=\"0.500000\"/><Announce/></Settings>";
    std::vector<Alarm> alarms;
    SYSTEMTIME day{2030, 1, 0, 1, 7, 0, 0, 0};
    for (int i = 0; i < kAlarms; ++i) {
      Alarm alarm;
      day.wDay = static_cast<WORD>(1 + i % 28);
      alarm.set_type(i % (AlarmType::kOnce + 1), os::DateTime(day));
      alarm.set_time(6 + i % 12, (i * 7) % 60);
      alarm.set_subject(u"Reminder number " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
      alarm.set_events(true, i % 2 == 0, i % 3 == 0);
      alarms.push_back(std::move(alarm));
    }
    platform::kernel::set_module_path_for_testing(kProgram);
    installed_ = installed_ && save_alarms(kAlarmListPath, alarms);
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }

  bool installed() const { return installed_; }

 private:
  fs::path folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }

  platform::testing::TempDevice device_;
  bool installed_ = false;
};

pid_t start_program() {
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(kProgram, u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) return 0;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<pid_t>(info.dwProcessId);
}

bool same(const std::optional<ScreenImage>& image, const ScreenImage& menu) {
  return image && !menu.pixels.empty() && image->pixels == menu.pixels;
}

// The menu drawn: the screen, white or black until the first paint, shows more than two colours.
bool menu_drawn(pid_t pid) {
  const std::optional<ScreenImage> image = visible_screen(pid);
  if (!image || image->pixels.empty()) return false;
  std::vector<std::uint32_t> colours;
  for (std::uint32_t pixel : image->pixels) {
    if (std::find(colours.begin(), colours.end(), pixel) == colours.end()) colours.push_back(pixel);
    if (colours.size() > 2) return true;
  }
  return false;
}

// The processor time the program spends answering one fetch of its screen, on a fresh start
// once it shows the menu; -1 when it does not.
double menu_fetch_cpu_ms(const ScreenImage& menu) {
  const pid_t pid = start_program();
  if (pid == 0 || !wait_until([&] { return same(visible_screen(pid), menu); })) {
    end_program(pid);
    return -1;
  }
  const double used = screen_fetch_cpu_ms(pid);
  end_program(pid);
  return used;
}

int startup(int runs) {
  Device device;
  if (!device.installed()) {
    std::fprintf(stderr, "the device could not be installed\n");
    return 1;
  }
  // The settled menu of a first start, a second after it drew: every later start must show
  // exactly this picture.
  ScreenImage menu;
  {
    const pid_t pid = start_program();
    if (pid == 0 || !wait_until([&] { return menu_drawn(pid); }, 30s)) {
      std::fprintf(stderr, "no menu\n");
      end_program(pid);
      return 1;
    }
    std::this_thread::sleep_for(1s);
    menu = visible_screen(pid).value_or(ScreenImage{});
    end_program(pid);
  }
  CostSeries program;
  CostSeries bare;
  std::vector<double> fetches;
  for (int i = 0; i < runs; ++i) {
    bare.add(true_run());
    const auto begin = Clock::now();
    const pid_t pid = start_program();
    int fetched = 0;
    if (pid == 0 || !wait_for_screen(pid, fetched, [&](const auto& image) { return same(image, menu); })) {
      std::fprintf(stderr, "start %d: no menu\n", i);
      end_program(pid);
      return 1;
    }
    program.add({ms_between(begin, Clock::now()), process_cpu_ms(pid)});
    fetches.push_back(fetched);
    end_program(pid);
  }
  const double fetch_cpu_ms = menu_fetch_cpu_ms(menu);
  program.print("BellwickSettings to first menu");
  bare.print("/bin/true");
  std::printf("ratio of medians                   %.1f, of CPU medians %.1f\n",
              median(program.wall_ms) / median(bare.wall_ms), median(program.cpu_ms) / median(bare.cpu_ms));
  std::printf("screens fetched from a start       median %.0f, each %.3f ms of its CPU (counted above)\n",
              median(fetches), fetch_cpu_ms);
  return 0;
}

// The steps of the program's start in the order it takes them, each printed as a name and
// the steady clock in nanoseconds at its end. Probes stand between them: each of the model's
// two files and the language file read on its own, the fonts' start-up (fontconfig, else a
// part of the first paint), one walk over the skin's archive, the archive in one read, and
// the loose-file look-ups of a picture without variants; so the program's own steps after
// them no longer pay those first uses.
int one_start() {
  auto mark = [](const char* step) {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("%s %lld %lld\n", step,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count()),
                static_cast<long long>(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec);
  };
  mark("main");
  platform::kernel::set_module_path_for_testing(kProgram);
  os::Application application(nullptr);
  if (application.show_running_instance_open_bracket(u"", u"BellwickSettings")) return 1;
  mark("application");
  std::unique_ptr<skinner::Properties> holder = skinner::create_skin_engine();
  mark("skin_engine");
  { const Settings settings; }
  mark("settings.ini");
  {
    std::vector<Alarm> alarms;
    load_alarms(kAlarmListPath, alarms);
  }
  mark("alarms.ini");
  AppModel model;
  mark("AppModel(both)");
  { const liba::StringTranslator language(model.get_settings().get_language()); }
  mark("language");
  {
    HDC screen = GetDC(nullptr);
    LOGFONTW font{};
    font.lfHeight = -12;
    std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(screen, made);
    SIZE size{};
    GetTextExtentPoint32W(screen, u"Alarms", 6, &size);
    SelectObject(screen, previous);
    DeleteObject(made);
    ReleaseDC(nullptr, screen);
  }
  mark("fonts");
  // One look-up of a member the archive lacks: a walk over all of its members, as every
  // picture's look-up for a variant the skin does not have makes.
  liba::ZipFile(kSkin).find(u"absent.gif");
  mark("archive_walk");
  // The whole archive in one read: what its members cost to fetch without the walks.
  {
    os::File archive(kSkin, 0);
    std::vector<char> bytes(archive.size());
    archive.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  mark("archive_read_once");
  // The loose files a picture without a "_1" or "_8" variant in the archive is then looked
  // for beside it: four kinds for each of the two.
  for (const std::u16string_view variant : {u"_1", u"_8"})
    for (const std::u16string_view kind : {u".png", u".bmp", u".gif", u".jpg"})
      os::File(u"%app_path%/absent" + std::u16string(variant) + std::u16string(kind), 0);
  mark("loose_files_x8");
  skinner::load_skin(*holder, kSkin, model.get_settings().get_language(), skinner::FormImpl::get_screen_size(),
                     skinner::FormImpl::get_work_area(false).second);
  mark("load_skin");
  FormMain form(nullptr, *holder);
  mark("FormMain");
  ShowWindow(form.hwnd(), SW_SHOW);
  UpdateWindow(form.hwnd());
  mark("first_paint");
  std::fflush(stdout);
  // The tear-down is no part of the start.
  _exit(0);
}

int steps(const char* self, int runs) {
  Device device;
  if (!device.installed()) {
    std::fprintf(stderr, "the device could not be installed\n");
    return 1;
  }
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> durations;
  std::map<std::string, std::vector<double>> cpu_durations;
  std::vector<double> totals;
  std::vector<double> cpu_totals;
  for (int i = 0; i < runs + 1; ++i) {
    const auto begin = Clock::now();
    platform::testing::ChildProcess child({self, "one-start"});
    const std::optional<std::string> output = child.read_to_end(30s);
    if (!output || child.exit_code() != 0) {
      std::fprintf(stderr, "start %d failed\n", i);
      return 1;
    }
    // The first run warms the file cache; it is not counted.
    if (i == 0) continue;
    std::istringstream lines(*output);
    double previous =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(begin.time_since_epoch()).count());
    std::string step;
    long long at = 0;
    long long cpu = 0;
    double first = previous;
    // The processor time of the first step counts from the process's start.
    double previous_cpu = 0;
    while (lines >> step >> at >> cpu) {
      if (i == 1) order.push_back(step);
      durations[step].push_back((static_cast<double>(at) - previous) / 1e6);
      cpu_durations[step].push_back((static_cast<double>(cpu) - previous_cpu) / 1e6);
      previous = static_cast<double>(at);
      previous_cpu = static_cast<double>(cpu);
    }
    totals.push_back((previous - first) / 1e6);
    cpu_totals.push_back(previous_cpu / 1e6);
  }
  for (const std::string& step : order) print_series("  " + step, durations[step], "ms");
  print_series("spawn to first paint", totals, "ms");
  std::printf("the same steps' CPU, user and system:\n");
  for (const std::string& step : order) print_series("  " + step, cpu_durations[step], "ms");
  print_series("CPU to first paint", cpu_totals, "ms");
  platform::kernel::set_module_path_for_testing(kProgram);
  liba::ZipFile archive(kSkin);
  int members = 0;
  while (!archive.next_entry().empty()) ++members;
  const skinner::PropertiesImpl store(kSkin, skinner::FormImpl::get_screen_size(),
                                      skinner::FormImpl::get_work_area(false).second);
  platform::kernel::set_module_path_for_testing(std::nullopt);
  const auto decoded = std::count_if(store.pictures().begin(), store.pictures().end(),
                                     [](const skinner::Picture& picture) { return !picture.rep()->pending(); });
  std::printf("members of the skin's archive      %d\n", members);
  std::printf("pictures the skin loads            %zu, %td of them decoded at the load, the rest when first drawn\n",
              store.pictures().size(), decoded);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  setenv("BELLWICK_AUDIO", "file", 1);
  if (mode == "startup") return startup(count > 0 ? count : 20);
  if (mode == "steps") return steps(fs::read_symlink("/proc/self/exe").c_str(), count > 0 ? count : 20);
  if (mode == "one-start") return one_start();
  std::fprintf(stderr, "usage: settings_program_bench startup [RUNS] | steps [RUNS]\n");
  return 2;
}
