// Showing the schedule's month page (its alarm count for every day, then one paint) with 50
// and 500 alarms in the list, on the program's own skin at 240x320. The alarms mix the four
// repetition kinds, so that every day of the month asks every alarm whether it rings then.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/AlarmList.h"
#include "model/AppModel.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/TempDevice.h"
#include "settings_app/schedule/FormSchedule.h"
#include "settings_app/schedule/PanelScheduleMonth.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole source into one string and writes it out in one go. The target folder must
// already exist, which the constructor's create_directories call makes sure of.
void copy_to_device(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream(to, std::ios::binary) << std::string(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
}

// Only the date part is set; the time is whatever a default-constructed os::DateTime holds.
os::DateTime day(int year, int month, int day_of_month) {
  os::DateTime date;
  date.set_date(year, month, day_of_month);
  return date;
}

// A device with the program's skin and language, and the alarm list of `count` alarms.
class ScheduleBench final {
 public:
  // The steps run in an order that matters. The module path is set first and stays in force while
  // the alarm list is saved and AppModel reads it. The skin is loaded before FormSchedule is built
  // on it, and the form is shown and painted once so that each benchmark iteration starts from a
  // drawn window.
  explicit ScheduleBench(int count) : device_("pocketpc-240x320") {
    const fs::path folder = device_.host("\\Program Files\\Bellwick");
    fs::create_directories(folder);
    platform::kernel::set_module_path_for_testing(u"\\Program Files\\Bellwick\\Settings.exe");
    copy_to_device(BELLWICK_SETTINGS_SKIN, folder / "settings.skin");
    copy_to_device(fs::path(BELLWICK_SOURCE_DIR) / "data/languages/English.lng", folder / "English.lng");
    std::vector<Alarm> alarms;
    for (int index = 0; index < count; ++index) {
      Alarm alarm;
      // Cycles through the four repetition kinds with scattered start dates and times. For
      // example, index 13 gives kind 1 starting on 14 February at 13:13.
      alarm.set_type(index % 4, day(2024, 1 + index % 12, 1 + index % 28));
      alarm.set_time(index % 24, index % 60);
      alarms.push_back(std::move(alarm));
    }
    save_alarms(kAlarmListPath, alarms);
    // The model is made only after the list is saved, so it holds all `count` alarms.
    model_ = std::make_unique<AppModel>();
    holder_ = skinner::create_skin_engine();
    skinner::load_skin(*holder_, u"\\Program Files\\Bellwick\\settings.skin", u"\\Program Files\\Bellwick\\English.lng",
                       skinner::FormImpl::get_screen_size(), skinner::FormImpl::get_work_area(false).second);
    form_ = std::make_unique<FormSchedule>(nullptr, *holder_);
    ShowWindow(form_->hwnd(), SW_SHOW);
    form_->show(true);
    UpdateWindow(form_->hwnd());
  }
  // Teardown runs in the reverse order of construction: the form goes before the skin engine it
  // was built on, the model after both, and the module path is cleared last.
  ~ScheduleBench() {
    form_.reset();
    skinner::destroy_skin_engine(std::move(holder_));
    model_.reset();
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }
  ScheduleBench(const ScheduleBench&) = delete;
  ScheduleBench& operator=(const ScheduleBench&) = delete;

  FormSchedule& form() { return *form_; }
  AppModel& model() { return *model_; }

 private:
  platform::testing::TempDevice device_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<skinner::Properties> holder_;
  std::unique_ptr<FormSchedule> form_;
};

// Each iteration first switches to the day page outside the timed region. The timed switch to the
// month page then has to count every day's alarms again and repaint, rather than finding the page
// already shown.
void show_month_page(benchmark::State& state) {
  ScheduleBench bench(static_cast<int>(state.range(0)));
  FormSchedule& form = bench.form();
  form.set_date(day(2024, 3, 13));
  for (auto _ : state) {
    state.PauseTiming();
    form.show_page(u"day");
    UpdateWindow(form.hwnd());
    state.ResumeTiming();
    form.show_page(u"month");
    UpdateWindow(form.hwnd());
  }
  state.counters["alarms"] = static_cast<double>(bench.model().get_alarms().size());
  // Index 12 is the 13th day of the month, the date set above.
  state.counters["alarms_on_13th"] = form.month_page().calendar().counts()[12];
}
BENCHMARK(show_month_page)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
