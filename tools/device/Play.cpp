// play: plays a sound file on the device's audio back end, as the programs do, and ends
// when it has been heard.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio/PlayerPCM.h"
#include "audio/SoundFormats.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"
#include "win32/audio.h"

namespace device_tool {
namespace {

namespace fs = std::filesystem;

// A host file outside the device is played from a copy in the device's \Temp, removed
// again when playing ends.
class DeviceCopy final {
 public:
  // Names the copy under \Temp from the process id and the host file name, so a pid of 4321 and
  // a.wav give a name ending in -4321-a.wav and parallel runs do not collide. It maps that name to
  // a host path and copies the file there; on failure it sets error and leaves copy_ empty, which
  // made() reports.
  DeviceCopy(const fs::path& host, std::string& error) {
    device_path_ = u"\\Temp\\bellwick-play-" + platform::utf8_to_utf16(std::to_string(getpid())) + u"-" +
                   platform::utf8_to_utf16(host.filename().string());
    std::optional<fs::path> copy = platform::kernel::host_path(device_path_);
    std::error_code failure;
    if (copy) {
      fs::create_directories(copy->parent_path(), failure);
      // overwrite_existing replaces a leftover copy with the same name.
      if (!failure) fs::copy_file(host, *copy, fs::copy_options::overwrite_existing, failure);
    }
    // Covers both a device path with no host location and a failed directory or copy step; the
    // filesystem reason is appended only when there is one.
    if (!copy || failure) {
      error = "cannot copy it into the device" + (failure ? ": " + failure.message() : std::string());
      return;
    }
    // Set last, so the destructor removes only a file this object actually copied.
    copy_ = *copy;
  }
  ~DeviceCopy() {
    // Removal errors are ignored, since a destructor has no way to report them.
    std::error_code ignored;
    if (!copy_.empty()) fs::remove(copy_, ignored);
  }
  // Copying is deleted so that two objects never remove the same file.
  DeviceCopy(const DeviceCopy&) = delete;
  DeviceCopy& operator=(const DeviceCopy&) = delete;

  bool made() const { return !copy_.empty(); }
  const std::u16string& device_path() const { return device_path_; }

 private:
  std::u16string device_path_;
  fs::path copy_;
};

// "waveOutOpen refused 500 Hz 16-bit mono (the format is not supported)".
std::string describe(const PlayerFailure& failure) {
  // One and two channels are named; any other count is printed as a number.
  std::string format = std::to_string(failure.rate) + " Hz " + std::to_string(failure.bits) + "-bit " +
                       (failure.channels == 1   ? "mono"
                        : failure.channels == 2 ? "stereo"
                                                : std::to_string(failure.channels) + " channels");
  // Maps the waveOut results this message knows to words; any other result is shown as its number.
  std::string reason = failure.result == WAVERR_BADFORMAT     ? "the format is not supported"
                       : failure.result == MMSYSERR_ALLOCATED ? "the device is in use"
                       : failure.result == MMSYSERR_NODRIVER  ? "there is no device"
                       : failure.result == MMSYSERR_NOMEM     ? "out of memory"
                                                              : "error " + std::to_string(failure.result);
  return std::string(failure.call) + " refused " + format + " (" + reason + ")";
}

// strtod must consume the whole text, and the range test is written as a negation so that NaN also
// fails. "0.5" gives 0.5, while "1.5" and "0.5x" give nullopt.
std::optional<double> parse_volume(const std::string& text) {
  char* end = nullptr;
  double volume = std::strtod(text.c_str(), &end);
  // The empty check is needed because strtod on "" returns 0 with end already at the terminator.
  if (text.empty() || *end != '\0' || !(volume >= 0.0 && volume <= 1.0)) return std::nullopt;
  return volume;
}

}  // namespace

int play_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device play FILE [--volume V]\n"
                 "Plays a sound file (WAV in PCM, Microsoft ADPCM or GSM 6.10, MP3, Ogg Vorbis, Musepack) on\n"
                 "the device's audio back end and ends when it has been played. FILE is a host path, or a\n"
                 "device path when it starts with a backslash. --volume sets the device volume from 0 to 1\n"
                 "while the file plays. BELLWICK_AUDIO chooses the back end: sdl (the default), file (what\n"
                 "is played lands in the device's state/audio-out/) or null.\n";
    return 0;
  }
  std::optional<std::string> file;
  std::optional<double> volume;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Accepts both "--volume V" and "--volume=V"; substr(9) drops the nine characters of
    // "--volume=". A trailing --volume yields empty text, which is rejected. When --volume is
    // repeated, the last value wins.
    if (argument == "--volume" || argument.starts_with("--volume=")) {
      std::string text = argument == "--volume" ? (i + 1 < arguments.size() ? arguments[++i] : "") : argument.substr(9);
      volume = parse_volume(text);
      if (!volume) return fail(kBadInput, "play: --volume takes a number from 0 to 1, not '" + text + "'");
    } else if (argument.starts_with("--") || file) {
      return fail(kBadInput, "play: unexpected argument '" + argument + "' (see play --help)");
    } else {
      file = argument;
    }
  }
  if (!file) return fail(kBadInput, "play: no sound file given (see play --help)");

  std::u16string device_path;
  std::unique_ptr<DeviceCopy> copy;
  // A leading backslash marks a device path, which must map to an existing regular host file.
  if (file->starts_with("\\")) {
    device_path = platform::utf8_to_utf16(*file);
    std::optional<fs::path> host = platform::kernel::host_path(device_path);
    if (!host || !fs::is_regular_file(*host))
      return fail(kFailed, "play: cannot open '" + *file + "': no such file in the device");
  } else {
    std::error_code failure;
    fs::path host = fs::absolute(*file, failure);
    if (failure || !fs::is_regular_file(host)) return fail(kFailed, "play: cannot open '" + *file + "': no such file");
    // A host file already inside the device tree is played in place; only files outside it are
    // copied.
    if (std::optional<std::u16string> inside = platform::kernel::device_path_of(host)) {
      device_path = *inside;
    } else {
      std::string error;
      // copy lives until the function returns, so the temporary file outlives the player that
      // reads it.
      copy = std::make_unique<DeviceCopy>(host, error);
      if (!copy->made()) return fail(kFailed, "play: cannot open '" + *file + "': " + error);
      device_path = copy->device_path();
    }
  }

  // The sound is opened through its device path in all three cases.
  std::unique_ptr<SoundFile> sound = open_sound_file(device_path);
  if (!sound) return fail(kFailed, "play: '" + *file + "' is not a sound file that can be played");

  // As a sound of the programs does: the device volume is the one asked for while the
  // file plays, and exactly the earlier one again afterwards.
  DWORD saved = 0;
  // The earlier volume is restored only if it could be read first; without --volume the device
  // volume is never touched.
  bool restore = volume && waveOutGetVolume(nullptr, &saved) == MMSYSERR_NOERROR;
  if (volume) set_output_volume(*volume);
  bool started = false;
  std::optional<PlayerFailure> failure;
  {
    // The player lives only in this block, so it is gone before the volume is restored.
    PlayerPCM player;
    sound->get_output().connect(&player);
    // Polls every 10 ms until the player finishes; when play() fails, the wait is skipped
    // entirely.
    started = player.play();
    while (started && !player.is_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    failure = player.get_failure();
    // Disconnects before the player is destroyed, so the sound's output keeps no pointer to it.
    sound->get_output().connect(nullptr);
  }
  // Restores the volume before any error is reported, so a failed start still leaves the device
  // volume as it was.
  if (restore) waveOutSetVolume(nullptr, saved);
  if (!started) return fail(kFailed, "play: the player did not start");
  if (failure) return fail(kFailed, "play: the audio device cannot play '" + *file + "': " + describe(*failure));
  return 0;
}

}  // namespace device_tool
