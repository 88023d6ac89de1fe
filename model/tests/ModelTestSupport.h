// What the model's tests share: dates written as numbers, and a device whose program
// folder ("%app_path%") is the clock's installation folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"

namespace model_test {

inline os::DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return os::DateTime(platform::testing::system_time(year, month, day, hour, minute, second));
}

// A fresh device whose running program is "\Program Files\Marn\Bellwick\Bellwick.exe".
class AppFolder final {
 public:
  AppFolder() {
    std::filesystem::create_directories(folder());
    platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  }
  ~AppFolder() { platform::kernel::set_module_path_for_testing(std::nullopt); }
  AppFolder(const AppFolder&) = delete;
  AppFolder& operator=(const AppFolder&) = delete;

  std::filesystem::path folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }
  // A file of the program folder; '/' separates folders.
  std::filesystem::path host(const std::string& relative) const { return folder() / relative; }

  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(host(relative).parent_path());
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream file(host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(host(relative)); }

  const platform::testing::TempDevice& device() const { return device_; }

 private:
  platform::testing::TempDevice device_;
};

}  // namespace model_test
