// An alarm that asks only for the attention sound, rung on a device as installed by
// bellwick-device install: with no attention sound chosen (a fresh install), or with a
// chosen one whose file was deleted, the clock rings with the sound that ships with
// Bellwick, and the device plays it aloud. The settings keep the choice as it was made. So
// also when no skin can be loaded and the clock runs without a face: nobody sees the alarm
// then, and the home screen counts it as unanswered.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "scheduling/tests/SchedulingTestSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::wait_until;
using scheduling_test::status_attribute;

constexpr char kClock[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";

void tool(const std::vector<std::string>& arguments) {
  const tool_process::Outcome outcome = tool_process::run_tool(arguments);
  ASSERT_EQ(outcome.status, 0) << arguments[0] << ": " << outcome.err;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The "data" chunk of a WAV file, empty when there is none.
std::string wav_data(const std::string& wav) {
  for (std::size_t chunk = 12; chunk + 8 <= wav.size(); chunk += 8 + little_endian(wav, chunk + 4, 4))
    if (wav.compare(chunk, 4, "data") == 0) return wav.substr(chunk + 8, little_endian(wav, chunk + 4, 4));
  return {};
}

// Whether 16-bit samples hold anything a person would hear.
bool audible(const std::string& samples) {
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(little_endian(samples, i, 2));
    if (sample > 1000 || sample < -1000) return true;
  }
  return false;
}

// How the installed skin is lost, if it is.
enum class Skin { kept, folder_gone, damaged };

struct Choice {
  const char* name;
  // The settings file's "attention", or none: no settings file at all.
  const char* attention;
  // A file written there and deleted before the alarm rings.
  const char* deleted;
  Skin skin;
};

void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.name; }

const Choice kChoices[] = {
    {"fresh_install", nullptr, nullptr, Skin::kept},
    {"none_chosen", "", nullptr, Skin::kept},
    {"deleted_file", "%app_path%/chime.wav", "chime.wav", Skin::kept},
    {"fresh_install_without_the_skins_folder", nullptr, nullptr, Skin::folder_gone},
    {"deleted_file_with_the_only_skin_damaged", "%app_path%/chime.wav", "chime.wav", Skin::damaged},
};

class AttentionRoad : public ::testing::TestWithParam<Choice> {
 protected:
  AttentionRoad() : device_("smartphone-176x220") {}
  ~AttentionRoad() override {
    service_.reset();
    DWORD pid = 0;
    if (HWND window = FindWindowW(kClockClass, nullptr)) GetWindowThreadProcessId(window, &pid);
    if (pid != 0) {
      tool_process::run_tool({"start", kClock, "close"});
      if (!wait_until([&] { return !platform::testing::process_alive(static_cast<pid_t>(pid)); }, 10s))
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }

  fs::path folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder() / name, std::ios::binary) << bytes;
  }
  std::string read_state(const std::string& name) const { return platform::testing::read_host(device_.state() / name); }

  // The sounds the device played to their end, in order, once there is one.
  std::vector<std::string> played() const {
    const auto closes = [&] {
      std::istringstream in(read_state("audio-log.txt"));
      std::size_t found = 0;
      for (std::string line; std::getline(in, line);) found += line.starts_with("close ") ? 1 : 0;
      return found;
    };
    EXPECT_TRUE(wait_until([&] { return closes() >= 1; }, 30s))
        << "nothing was played: " << read_state("audio-log.txt");
    std::vector<std::string> sounds;
    if (fs::exists(device_.state() / "audio-out"))
      for (const fs::directory_entry& entry : fs::directory_iterator(device_.state() / "audio-out"))
        sounds.push_back(platform::testing::read_host(entry.path()));
    return sounds;
  }

  platform::testing::TempDevice device_;
  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "file"};
  std::unique_ptr<platform::testing::ChildProcess> service_;
};

TEST_P(AttentionRoad, an_alarm_with_only_its_sound_rings_aloud_with_the_sound_that_ships_with_bellwick) {
  const Choice& choice = GetParam();
  tool({"install"});
  if (!fs::exists(folder() / "Bellwick.exe")) GTEST_SKIP() << "the build has not made the clock program";
  if (choice.deleted) {
    const std::vector<std::uint8_t> tone =
        platform::testing::wav_bytes(1, 16, 8000, platform::testing::tone_samples(800));
    write(choice.deleted, std::string(tone.begin(), tone.end()));
  }
  std::string settings;
  if (choice.attention) {
    settings = std::string("<Settings><Appearance/><Preference attention=\"") + choice.attention +
               "\"/><Announce/></Settings>";
    write("settings.ini", settings);
  }
  write("alarms.ini",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Alarms><Alarm><AlarmType type=\"everyday\"/>"
        "<Properties time=\"7 0\" subject=\"Wake up\" note=\"\"/>"
        "<Events attention=\"true\" time=\"false\" pause=\"false\"/><Exeptions/></Alarm></Alarms>\n");
  const fs::path skin = folder() / "skins" / "summer 1" / "summer 1.skin";
  if (choice.skin == Skin::folder_gone) fs::remove_all(folder() / "skins");
  // Cut short, as a copy that ran out of room leaves it.
  if (choice.skin == Skin::damaged) fs::resize_file(skin, fs::file_size(skin) / 2);
  tool({"clock", "set", "2030-12-12 06:00:00"});
  tool({"start", kClock, "alarms"});
  ASSERT_TRUE(wait_until([] { return status_attribute(u"Next", u"name") == u"Wake up"; }))
      << "the clock did not take the alarm";
  if (choice.skin != Skin::kept) {
    // Loaded without a face, the clock hides its window.
    ASSERT_TRUE(wait_until([] {
      HWND window = FindWindowW(kClockClass, nullptr);
      return window && !IsWindowVisible(window);
    })) << "the clock shows a face";
  }
  if (choice.deleted) fs::remove(folder() / choice.deleted);

  tool({"clock", "set", "2030-12-12 06:59:58"});
  service_ = std::make_unique<platform::testing::ChildProcess>(std::vector<std::string>{BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service_->started());
  ASSERT_TRUE(wait_until([] { return status_attribute(u"Unviewed", u"quantity") == u"1"; }, 30s))
      << "the alarm did not ring";
  const std::vector<std::string> sounds = played();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(audible(wav_data(sounds[0]))) << "the alarm rang in silence";
  EXPECT_EQ(wav_data(sounds[0]), wav_data(platform::testing::read_host(folder() / "beep.wav")))
      << "not the sound that ships with Bellwick";
  // Rung and left unanswered, it waits for the user; its next moment is registered.
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"1") << "the alarm nobody answered is not counted";
  EXPECT_EQ(status_attribute(u"Next", u"time"), u"07:00 13 December");
  // The choice stays as it was made: no file where there was none, the same file else.
  if (choice.attention) {
    EXPECT_EQ(platform::testing::read_host(folder() / "settings.ini"), settings);
  } else {
    EXPECT_FALSE(fs::exists(folder() / "settings.ini"));
  }
}

INSTANTIATE_TEST_SUITE_P(Choices, AttentionRoad, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

}  // namespace
