// The file capture member: the samples of a WAV file (state/audio-in.wav of the device, or
// the file a test names), converted to the format the device was opened for, then
// silence. Each open starts again at the beginning of the file. Without the file it
// records silence; a file that is there but is not PCM of 8 or 16 bits, mono or stereo,
// makes the open fail. Each open and close is appended to state/audio-log.txt, where the
// wave-out side logs too, a line each:
//   record audio-in.wav 22050 Hz 16-bit mono
//   recorded audio-in.wav 88200 bytes
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/audio/WaveInBackend.h"
#include "platform/audio/WaveInTestHooks.h"
#include "platform/device/Device.h"

namespace platform::audio {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

struct NamedFile {
  std::mutex mutex;
  std::optional<fs::path> path;
};

NamedFile& named_file() {
  static NamedFile* file = new NamedFile;
  return *file;
}

// One write per line with O_APPEND, so lines of several processes never mix.
void log_line(const std::string& line) {
  const fs::path path = device::state_dir() / "audio-log.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

fs::path input_path() {
  NamedFile& named = named_file();
  std::lock_guard lock(named.mutex);
  return named.path ? *named.path : device::state_dir() / "audio-in.wav";
}

std::uint32_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

struct Wav {
  AudioFormat format;
  std::size_t data_offset = 0;
  std::size_t data_size = 0;
};

// The format and the data chunk of a PCM WAV file. A data chunk longer than the file (as
// a program writing to a pipe leaves it) ends with the file.
std::optional<Wav> parse_wav(const std::vector<std::uint8_t>& bytes, std::string& error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return std::nullopt;
  }
  Wav wav;
  bool have_format = false;
  bool have_data = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = le32(bytes, at + 4);
    const std::size_t body = at + 8;
    const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && available >= 16) {
      std::uint32_t tag = le16(bytes, body);
      if (tag == kTagExtensible && available >= 26) tag = le16(bytes, body + 24);
      if (tag != kTagPcm) {
        error = "the samples are not PCM";
        return std::nullopt;
      }
      wav.format = {static_cast<int>(le16(bytes, body + 2)), static_cast<int>(le16(bytes, body + 14)),
                    static_cast<int>(le32(bytes, body + 4))};
      have_format = true;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && !have_data) {
      wav.data_offset = body;
      wav.data_size = available;
      have_data = true;
    }
    at = body + available + (available % 2);
  }
  if (!have_format || !have_data) {
    error = have_format ? "no data chunk" : "no format chunk";
    return std::nullopt;
  }
  const AudioFormat& format = wav.format;
  if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16) || format.rate <= 0) {
    error = "only 8- or 16-bit mono or stereo samples can be recorded from";
    return std::nullopt;
  }
  return wav;
}

// One sample on the 16-bit scale.
int sample_value(const std::uint8_t* frame, const AudioFormat& format, int channel) {
  if (format.bits == 8) return (frame[channel] - 128) * 256;
  return static_cast<std::int16_t>(frame[2 * channel] | frame[2 * channel + 1] << 8);
}

// Channel `channel` of the output from one input frame: two channels mix into one, one
// channel feeds both.
double channel_value(const std::uint8_t* frame, const AudioFormat& in, int out_channels, int channel) {
  if (in.channels == 2 && out_channels == 1) return (sample_value(frame, in, 0) + sample_value(frame, in, 1)) / 2.0;
  return sample_value(frame, in, std::min(channel, in.channels - 1));
}

void put_sample(std::uint8_t* at, const AudioFormat& format, double value) {
  const long rounded = std::lround(std::clamp(value, -32768.0, 32767.0));
  if (format.bits == 8) {
    *at = static_cast<std::uint8_t>(std::clamp(std::lround(rounded / 256.0) + 128, 0L, 255L));
  } else {
    at[0] = static_cast<std::uint8_t>(rounded & 0xFF);
    at[1] = static_cast<std::uint8_t>((rounded >> 8) & 0xFF);
  }
}

// The samples in the wanted format: copied as they are when the formats agree, otherwise
// mixed or spread over the channels, scaled to the sample size and resampled linearly.
std::vector<std::uint8_t> convert(const std::uint8_t* data, std::size_t size, const AudioFormat& in,
                                  const AudioFormat& out) {
  const std::uint64_t in_frames = size / in.block_align();
  if (in.channels == out.channels && in.bits == out.bits && in.rate == out.rate)
    return std::vector<std::uint8_t>(data, data + in_frames * in.block_align());
  const std::uint64_t out_frames =
      in_frames * static_cast<std::uint64_t>(out.rate) / static_cast<std::uint64_t>(in.rate);
  std::vector<std::uint8_t> converted(out_frames * out.block_align());
  for (std::uint64_t i = 0; i < out_frames; ++i) {
    const std::uint64_t position = i * static_cast<std::uint64_t>(in.rate);
    const std::uint64_t first = position / static_cast<std::uint64_t>(out.rate);
    const std::uint64_t second = std::min(first + 1, in_frames - 1);
    const double fraction = static_cast<double>(position % static_cast<std::uint64_t>(out.rate)) / out.rate;
    for (int channel = 0; channel < out.channels; ++channel) {
      const double a = channel_value(data + first * in.block_align(), in, out.channels, channel);
      const double b = channel_value(data + second * in.block_align(), in, out.channels, channel);
      put_sample(converted.data() + i * out.block_align() + channel * (out.bits / 8), out, a + (b - a) * fraction);
    }
  }
  return converted;
}

class FileInput final : public PacedInput {
 public:
  FileInput(const AudioFormat& format, double speed, std::string name, std::vector<std::uint8_t> samples)
      : PacedInput(format, speed), name_(std::move(name)), samples_(std::move(samples)) {
    log_line("record " + name_ + " " + std::to_string(format.rate) + " Hz " + std::to_string(format.bits) + "-bit " +
             (format.channels == 1 ? "mono" : "stereo"));
  }
  ~FileInput() override { log_line("recorded " + name_ + " " + std::to_string(captured_) + " bytes"); }

 protected:
  void produce(std::span<std::uint8_t> into) override {
    const std::size_t count = std::min(into.size(), samples_.size() - position_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), count, into.begin());
    position_ += count;
    fill_silence(into.subspan(count));
    captured_ += into.size();
  }

 private:
  const std::string name_;
  const std::vector<std::uint8_t> samples_;
  std::size_t position_ = 0;
  std::uint64_t captured_ = 0;
};

}  // namespace

std::unique_ptr<AudioInput> open_file_input(const AudioFormat& format, std::string& error) {
  const fs::path path = input_path();
  std::error_code failure;
  const std::string name = path.filename().string();
  if (!fs::exists(path, failure))
    return std::make_unique<FileInput>(format, pacing_speed(), name, std::vector<std::uint8_t>());
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read " + path.string();
    return nullptr;
  }
  std::optional<Wav> wav = parse_wav(bytes, error);
  if (!wav) {
    error = path.string() + ": " + error;
    return nullptr;
  }
  return std::make_unique<FileInput>(format, pacing_speed(), name,
                                     convert(bytes.data() + wav->data_offset, wav->data_size, wav->format, format));
}

namespace testing {

void use_input_file(std::optional<std::filesystem::path> path) {
  NamedFile& named = named_file();
  std::lock_guard lock(named.mutex);
  named.path = std::move(path);
}

}  // namespace testing
}  // namespace platform::audio
