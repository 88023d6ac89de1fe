// The real clock program's face on emulated devices, across processes: on every display
// profile it looks exactly as on the plain screen of its kind at the same minute, whatever way
// the panel's memory runs, and a tap lands on the button shown under the pen; and the face's
// Settings button is still there when the clock comes back from the settings program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/DevicePrograms.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::wait_until;
using shot_support::Shot;
using namespace device_programs;

// The minute the faces are shown at, and another one.
constexpr char kMoment[] = "2030-12-12 10:10:00";
constexpr char kNextMoment[] = "2030-12-12 10:11:00";
// The middle of the default skin's Settings button on a 240x320 face, and of the home
// screen's Bellwick item.
const std::vector<std::string> kTapSettings = {"tap", "178", "299"};
const std::vector<std::string> kTapItem = {"tap", "120", "52"};

pid_t window_process(HWND window) {
  DWORD pid = 0;
  if (window) GetWindowThreadProcessId(window, &pid);
  return static_cast<pid_t>(pid);
}

bool alike(const Shot& one, const Shot& other) {
  return one.width == other.width && one.height == other.height && one.rgb == other.rgb;
}

// Where two shots differ: how many pixels, and the rectangle around them.
std::string difference(const Shot& seen, const Shot& expected) {
  if (seen.width != expected.width || seen.height != expected.height)
    return "a " + std::to_string(seen.width) + "x" + std::to_string(seen.height) + " screen where the plain one is " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  int count = 0, left = seen.width, top = seen.height, right = -1, bottom = -1;
  for (int y = 0; y < seen.height; ++y)
    for (int x = 0; x < seen.width; ++x) {
      if (seen.at(x, y) == expected.at(x, y)) continue;
      ++count;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  std::ostringstream text;
  text << count << " pixels differ";
  if (count > 0) text << ", within (" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
  return text.str();
}

// A fresh headless device of the profile with everything installed. The clock and settings
// programs it ran end with it.
class FaceDevice final {
 public:
  explicit FaceDevice(const std::string& profile) : device_(profile) { installed_ = tool({"install"}); }

  ~FaceDevice() {
    for (pid_t pid : {window_process(FindWindowW(kSettingsClass, nullptr)),
                      window_process(FindWindowW(kClockClass, nullptr)), clock_})
      programs_.insert(pid);
    for (pid_t pid : programs_) {
      if (pid <= 0 || !platform::testing::process_alive(pid)) continue;
      kill(pid, SIGKILL);
      wait_until([pid] { return !platform::testing::process_alive(pid); }, 10s);
    }
  }
  FaceDevice(const FaceDevice&) = delete;
  FaceDevice& operator=(const FaceDevice&) = delete;

  bool installed() const { return installed_; }

  // Puts the device clock back to the start of the minute: the face never turns to the next
  // one, however slow the machine.
  bool set_clock(const char* moment = kMoment) const { return tool({"clock", "set", moment}); }

  // Starts the clock as the shell does; its process id, or 0.
  pid_t start_clock() {
    std::string out;
    if (!set_clock() || !tool({"start", kClockProgram}, &out)) return 0;
    clock_ = static_cast<pid_t>(std::stol(out));
    return clock_;
  }

  // The clock program showing its window, once it is in front; 0 when it does not come.
  pid_t clock_in_front() {
    if (!wait_until([] { return in_front(kClockClass); })) return 0;
    clock_ = window_process(FindWindowW(kClockClass, nullptr));
    return clock_;
  }

  Shot shot(pid_t pid) const {
    const fs::path file = device_.root() / "shot.png";
    fs::remove(file);
    if (tool_process::run_tool({"shot", "--pid", std::to_string(pid), file.string()}).status != 0) return {};
    return shot_support::read_shot(file);
  }

  // The clock's screen at the minute, once it shows `expected`; the last one seen when it
  // does not.
  Shot face_showing(pid_t pid, const Shot& expected, const char* moment = kMoment) const {
    Shot seen;
    wait_until([&] {
      set_clock(moment);
      seen = shot(pid);
      return alike(seen, expected);
    });
    return seen;
  }

  // The clock's face at the minute once it is drawn and holds still: the window starts as one
  // colour, the face has many, and two looks in a row see the same. With `unlike`, only a
  // face that differs from it counts: a frame drawn since the screen showed that one.
  Shot settled_face(pid_t pid, const char* moment = kMoment, const Shot* unlike = nullptr) const {
    Shot face;
    wait_until([&] {
      set_clock(moment);
      const Shot first = shot(pid);
      face = shot(pid);
      if (first.width == 0 || first.rgb != face.rgb || (unlike && alike(face, *unlike))) return false;
      const std::array<int, 3> corner = face.at(face.width - 1, face.height - 1);
      const int plain =
          face.count(0, 0, face.width, face.height, [&](const std::array<int, 3>& pixel) { return pixel == corner; });
      return plain < face.width * face.height / 2;
    });
    return face;
  }

  // The settings program, once it shows its window in front; 0 when it does not come.
  pid_t settings_in_front() {
    if (!wait_until([] { return in_front(kSettingsClass); })) return 0;
    const pid_t pid = window_process(FindWindowW(kSettingsClass, nullptr));
    programs_.insert(pid);
    return pid;
  }

 private:
  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "null"};
  platform::testing::TempDevice device_;
  bool installed_ = false;
  pid_t clock_ = 0;
  std::set<pid_t> programs_;
};

// The face of the clock started on a fresh device of the profile.
void face_on(const std::string& profile, Shot* face) {
  FaceDevice device(profile);
  ASSERT_TRUE(device.installed());
  const pid_t clock = device.start_clock();
  ASSERT_NE(clock, 0);
  *face = device.settled_face(clock);
  ASSERT_GT(face->width, 0) << "no face on " << profile;
}

// A display profile and the plain screen of its kind (platform, size and density) whose face
// it must show.
struct DisplayProfile {
  const char* name;
  const char* plain;
  // Whether a tap on Settings is tried there too: the panels whose memory runs upside down
  // or turned.
  bool tap_settings;
};

void PrintTo(const DisplayProfile& profile, std::ostream* out) { *out << profile.name; }

const DisplayProfile kDisplayProfiles[] = {
    {"display-gdi12", "pocketpc-240x320", false},
    {"display-gdi16", "pocketpc-240x320", false},
    {"display-gdi32", "pocketpc-240x320", false},
    {"display-gapi-dram", "pocketpc-240x320", false},
    {"display-gapi-vram", "pocketpc-240x320", false},
    {"display-gapi-open-fails", "pocketpc-240x320", false},
    {"display-direct-dma", "pocketpc-240x320", false},
    {"display-direct-nodma", "pocketpc-240x320", false},
    {"display-vga", "pocketpc-480x640", false},
    {"display-vga-model8", "smartphone-240x320", false},
    {"display-strongarm-h3800", "pocketpc-240x320", false},
    {"display-xscale", "pocketpc-240x320", false},
    {"display-imageon", "pocketpc-240x320", false},
    {"display-mediaq", "pocketpc-240x320", false},
    {"display-gapi-upside-down", "pocketpc-240x320", true},
    {"display-gapi-turned-0", "pocketpc-240x320", false},
    {"display-gapi-turned-1", "pocketpc-240x320", true},
    {"display-gapi-turned-2", "pocketpc-240x320", false},
    {"display-gapi-turned-3", "pocketpc-240x320", false},
};

TEST(FaceOnDisplayProfilesTest, every_display_profile_of_the_device_is_checked) {
  std::string listed;
  ASSERT_TRUE(tool({"init", "--list-profiles"}, &listed));
  std::set<std::string> display;
  std::istringstream lines(listed);
  for (std::string name; lines >> name; lines.ignore(1 << 16, '\n'))
    if (name.starts_with("display-")) display.insert(name);
  std::set<std::string> checked;
  for (const DisplayProfile& profile : kDisplayProfiles) checked.insert(profile.name);
  EXPECT_EQ(checked, display);
}

class FaceOnDisplayProfileTest : public ::testing::TestWithParam<DisplayProfile> {};

// Pixel for pixel: the screen of the 12-bit profile keeps 5-6-5 pixels and that of the 32-bit
// one holds them exactly, so no profile needs a tolerance.
TEST_P(FaceOnDisplayProfileTest, the_face_is_upright_as_on_the_plain_screen_and_a_tap_lands_where_it_is_shown) {
  const DisplayProfile& profile = GetParam();
  Shot plain;
  face_on(profile.plain, &plain);
  if (HasFatalFailure()) return;

  FaceDevice device(profile.name);
  ASSERT_TRUE(device.installed());
  const pid_t clock = device.start_clock();
  ASSERT_NE(clock, 0);
  const Shot seen = device.face_showing(clock, plain);
  ASSERT_TRUE(alike(seen, plain)) << "the face on " << profile.name << " is not the face on " << profile.plain << ": "
                                  << difference(seen, plain);

  if (!profile.tap_settings) return;
  ASSERT_NE(device.clock_in_front(), 0);
  ASSERT_TRUE(tool(kTapSettings));
  EXPECT_NE(device.settings_in_front(), 0) << "a tap on Settings did not start the settings program";
}

INSTANTIATE_TEST_SUITE_P(Profiles, FaceOnDisplayProfileTest, ::testing::ValuesIn(kDisplayProfiles),
                         [](const ::testing::TestParamInfo<DisplayProfile>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The clock comes back by itself when the settings program closes, as the program below does
// on the device, and the home screen's item brings it back once it hid, twice each: the face
// is the one it showed before Settings was tapped, Settings button and all. Each time the
// clock comes back at the other minute, so that only a frame drawn since can match.
TEST(FaceAfterSettingsTest, the_settings_button_shows_again_when_the_clock_comes_back_after_the_settings) {
  FaceDevice device("pocketpc-240x320");
  ASSERT_TRUE(device.installed());
  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 1 item", 10s)) << home.out() << home.err();
  ASSERT_TRUE(wait_until([] { return in_front(kHomeScreenClass); })) << "the home screen is not in front";
  ASSERT_TRUE(device.set_clock());

  ASSERT_TRUE(tool(kTapItem));
  const pid_t clock = device.clock_in_front();
  ASSERT_NE(clock, 0) << "the item did not start the clock";
  const char* const moments[] = {kMoment, kNextMoment};
  Shot faces[2];
  faces[0] = device.settled_face(clock, moments[0]);
  ASSERT_GT(faces[0].width, 0);
  faces[1] = device.settled_face(clock, moments[1], &faces[0]);
  ASSERT_FALSE(alike(faces[1], faces[0])) << "the face does not follow the clock";

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(tool(kTapSettings));
    const pid_t settings = device.settings_in_front();
    ASSERT_NE(settings, 0) << "Settings did not start the settings program";
    // Never the minute the clock showed last: it came back at the second one.
    const int minute = 0, other = 1;
    ASSERT_TRUE(device.set_clock(moments[minute]));
    // As its title bar's close button does.
    PostMessageW(FindWindowW(kSettingsClass, nullptr), WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_until([settings] { return !platform::testing::process_alive(settings); }))
        << "the settings program did not close";
    ASSERT_EQ(device.clock_in_front(), clock) << "the clock did not come back when the settings program closed";
    Shot back = device.face_showing(clock, faces[minute], moments[minute]);
    EXPECT_TRUE(alike(back, faces[minute])) << "the face came back changed: " << difference(back, faces[minute]);

    // Hidden, it comes back through the home screen.
    ASSERT_TRUE(tool({"key", "softleft"}));
    ASSERT_TRUE(wait_until([] { return in_front(kHomeScreenClass); })) << "the home screen is not in front";
    ASSERT_TRUE(device.set_clock(moments[other]));
    ASSERT_TRUE(tool(kTapItem));
    ASSERT_EQ(device.clock_in_front(), clock) << "the item did not bring the resident clock to the front";
    back = device.face_showing(clock, faces[other], moments[other]);
    EXPECT_TRUE(alike(back, faces[other])) << "the face came back changed: " << difference(back, faces[other]);
  }
  EXPECT_EQ(home.stop(SIGTERM), 0) << home.err();
}

}  // namespace
