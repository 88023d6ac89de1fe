/*
 * Records each opened output as its own numbered WAV file and logs opens, closes and volume
 * changes to a shared text log. open picks the file with create_numbered, then FileOutput writes a
 * 44-byte PCM header at once. As ClockOutput hands over the samples it has played through
 * on_played, they are written after the header and the two RIFF size fields are rewritten. Writes
 * go by offset, so data_bytes_ alone decides where the next samples land.
 */
#include "platform/audio/FileBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/audio/ClockOutput.h"
#include "platform/device/Device.h"
#include "platform/kernel/StateFile.h"

namespace platform::audio {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kHeaderSize = 44;

std::string hex_volume(DWORD volume) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(volume));
  return text;
}

// One write per line with O_APPEND, so lines of several processes never mix.
void log_line(const std::string& line) {
  fs::path path = device::state_dir() / "audio-log.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Low word first, so each value is little-endian as WAV needs: 0x12345678 is stored as 78 56 34
// 12.
void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value & 0xFFFF);
  put16(at + 2, value >> 16);
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  return kernel::write_at(fd, {reinterpret_cast<const char*>(data), size}, offset);
}

// The next free number after the highest file already there; O_EXCL settles a race with
// another process opening at the same moment.
int create_numbered(const fs::path& folder, std::string& name, std::string& error) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (failure) {
    error = "cannot create " + folder.string() + ": " + failure.message();
    return -1;
  }
  unsigned long highest = 0;
  // When the folder cannot be listed the loop sees no entries and numbering starts from 1; O_EXCL
  // still steps past names already taken.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
    std::string file = entry.path().filename().string();
    if (file.size() < 5 || !file.ends_with(".wav")) continue;
    std::string digits = file.substr(0, file.size() - 4);
    // Only all-digit names of at most nine digits count, which keeps stoul within range:
    // "0012.wav" counts as 12, "1234567890.wav" is skipped.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    highest = std::max(highest, std::stoul(digits));
  }
  for (unsigned long number = highest + 1;; ++number) {
    char text[32];
    // Padded to at least four digits: 7 gives 0007.wav, 12345 gives 12345.wav.
    std::snprintf(text, sizeof text, "%04lu.wav", number);
    int fd = ::open((folder / text).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      name = text;
      return fd;
    }
    // Only a name that already exists moves on to the next number; any other failure ends the
    // search.
    if (errno != EEXIST) {
      error = "cannot create " + (folder / text).string() + ": " + std::strerror(errno);
      return -1;
    }
  }
}

class FileOutput final : public ClockOutput {
 public:
  FileOutput(const AudioFormat& format, double speed, int fd, std::string name)
      : ClockOutput(format, speed), fd_(fd), name_(std::move(name)) {
    write_header();
    log_line("open " + name_ + " " + std::to_string(format.rate) + " Hz " + std::to_string(format.bits) + "-bit " +
             (format.channels == 1 ? "mono" : "stereo"));
  }

  ~FileOutput() override {
    ::close(fd_);
    log_line("close " + name_ + " " + std::to_string(data_bytes_) + " bytes");
  }

  void volume_changed(DWORD volume) override { log_line("volume " + name_ + " " + hex_volume(volume)); }

 protected:
  void on_played(std::span<const std::uint8_t> samples) override {
    // A failed write leaves data_bytes_ as it was, so the next samples are tried at the same
    // offset.
    if (!write_all(fd_, samples.data(), samples.size(), kHeaderSize + static_cast<off_t>(data_bytes_))) {
      // Only the first failure is reported; later ones fail without a message.
      if (!failed_) std::fprintf(stderr, "bellwick: audio: cannot write %s: %s\n", name_.c_str(), std::strerror(errno));
      failed_ = true;
      return;
    }
    data_bytes_ += static_cast<std::uint32_t>(samples.size());
    // The sizes follow every write, so the file is whole even if the program dies.
    std::uint8_t size[4];
    // The RIFF size counts everything after its own eight bytes: with 88200 data bytes it is 36 +
    // 88200 = 88236.
    put32(size, kHeaderSize - 8 + data_bytes_);
    write_all(fd_, size, 4, 4);
    put32(size, data_bytes_);
    write_all(fd_, size, 4, 40);
  }

 private:
  // A plain PCM header (format tag 1, 16-byte fmt chunk) whose data chunk starts empty; on_played
  // grows both sizes.
  void write_header() {
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, kHeaderSize - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, static_cast<std::uint32_t>(format().channels));
    put32(header + 24, static_cast<std::uint32_t>(format().rate));
    put32(header + 28, format().bytes_per_second());
    put16(header + 32, format().block_align());
    put16(header + 34, static_cast<std::uint32_t>(format().bits));
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, 0);
    write_all(fd_, header, kHeaderSize, 0);
  }

  const int fd_;
  const std::string name_;
  // Sample bytes stored so far, which is also the distance past the header of the next write.
  std::uint32_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> FileBackend::open(const AudioFormat& format, std::string& error) {
  std::string name;
  int fd = create_numbered(device::state_dir() / "audio-out", name, error);
  if (fd < 0) return nullptr;
  // The file exists before the output does, so a folder that cannot be written fails the open with
  // its reason in error.
  return std::make_unique<FileOutput>(format, pacing_speed(), fd, name);
}

void FileBackend::device_volume_changed(DWORD volume) { log_line("volume device " + hex_volume(volume)); }

}  // namespace platform::audio
