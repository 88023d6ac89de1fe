/*
 * Builds the WAV fixtures and their reference decodings once per process, by running the fixture
 * shell script into a temporary folder. The other helpers read host files, copy bytes or fixtures
 * into a TempDevice under \Sounds, and pull a source until it is empty. folder() creates the
 * folder on first use, and it is removed when the program exits.
 */
#include "audio/tests/SoundFixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sound_fixtures {

namespace {

class FixtureFolder final {
 public:
  FixtureFolder()
      : path_(std::filesystem::temp_directory_path() / ("bellwick-sound-fixtures-" + std::to_string(getpid()))) {
    std::string command =
        std::string("sh '") + BELLWICK_SOURCE_DIR + "/audio/tests/fixtures/make-fixtures.sh' '" + path_.string() + "'";
    // A nonzero status from the script stops fixture setup with an exception naming the command.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the sound fixtures: " + command);
  }
  ~FixtureFolder() {
    std::error_code ignored;
    // Errors are ignored so cleanup never throws from a destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& folder() {
  // A function-local static: made on the first call, initialised thread-safely, and destroyed at
  // exit, which removes the folder.
  static FixtureFolder fixtures;
  return fixtures.path();
}

std::vector<std::uint8_t> read_host(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> reference(const std::string& name) { return read_host(folder() / (name + ".raw")); }

std::u16string write_device_file(const platform::testing::TempDevice& device, const std::string& file_name,
                                 const std::vector<std::uint8_t>& bytes) {
  std::string device_path = "\\Sounds\\" + file_name;
  std::filesystem::path host = device.host(device_path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Widens byte by byte, so device paths are expected to be ASCII.
  return std::u16string(device_path.begin(), device_path.end());
}

std::u16string install(const platform::testing::TempDevice& device, const std::string& name,
                       const std::string& file_name) {
  return write_device_file(device, file_name.empty() ? name + ".wav" : file_name,
                           read_host(folder() / (name + ".wav")));
}

std::vector<std::uint8_t> drain(AudioSource& source, std::uint32_t frames) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    AudioBlock block = source.get_data(frames);
    // An empty block marks the end of the source's data.
    if (block.empty()) return bytes;
    bytes.insert(bytes.end(), block.bytes(), block.bytes() + block.size());
  }
}

}  // namespace sound_fixtures
