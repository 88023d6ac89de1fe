// What the tests of both skin engines share: a fresh device for one program (extra profile
// lines, the program's path, its log) and PNG art written with libpng.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/registry.h"

namespace skin_device_test {

namespace fs = std::filesystem;
using Rgba = std::array<std::uint8_t, 4>;

// A fresh device of the preset whose profile gets `extra` lines ("font = test",
// "screen_dpi = 191") after the preset's, running as the program at `program` (a device path
// in "\Program Files\Bellwick"); its log, when switched on, is the program's path + ".txt".
class ProgramDevice {
 public:
  ProgramDevice(std::u16string program, const std::string& extra, const std::string& preset)
      : device_(preset), log_path_(program_log(program)) {
    if (!extra.empty()) {
      std::ofstream(device_.root() / "profile.ini", std::ios::app) << extra << "\n";
      platform::device::set_root(device_.root());
    }
    fs::create_directories(host("\\Program Files\\Bellwick"));
    platform::kernel::set_module_path_for_testing(program);
  }
  ~ProgramDevice() {
    set_log(false);
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }
  ProgramDevice(const ProgramDevice&) = delete;
  ProgramDevice& operator=(const ProgramDevice&) = delete;

  fs::path host(const std::string& device_path) const { return device_.host(device_path); }
  void write(const std::string& device_path, const std::vector<std::uint8_t>& bytes) const {
    platform::testing::write_host(host(device_path),
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // Switches the program's log on (a new, empty file) or off.
  void set_log(bool on) const {
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    const DWORD value = on ? 1 : 0;
    RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    os::Log::get();
  }
  // The log's text after its byte-order mark, as ASCII ('?' for the rest).
  std::string log_text() const {
    const std::string bytes = platform::testing::read_host(host(log_path_));
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
  }

 private:
  static std::string program_log(const std::u16string& program) {
    std::string path;
    for (char16_t unit : program) path += static_cast<char>(unit);
    return path + ".txt";
  }

  platform::testing::TempDevice device_;
  std::string log_path_;
};

inline void write_png(const fs::path& path, int width, int height, const std::function<Rgba(int, int)>& pixel) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (std::uint8_t channel : pixel(x, y)) pixels.push_back(channel);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  fs::create_directories(path.parent_path());
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace skin_device_test
