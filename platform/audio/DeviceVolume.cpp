#include "platform/audio/DeviceVolume.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/device/Device.h"

namespace platform::audio {

DWORD device_volume() {
  std::ifstream in(device::state_dir() / "audio-volume");
  std::string text;
  if (!(in >> text)) return kFullVolume;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (text.size() != 10 || !text.starts_with("0x") || *end != '\0' || value > 0xFFFFFFFFul) return kFullVolume;
  return static_cast<DWORD>(value);
}

// Written beside and renamed over, so a reader sees the old value or the new one.
bool set_device_volume(DWORD volume) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::filesystem::path path = device::state_dir() / "audio-volume";
  std::filesystem::path temporary = path;
  temporary += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X\n", static_cast<unsigned>(volume));
    if (!(out << text) || !out.flush()) return false;
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (!failure) return true;
  std::filesystem::remove(temporary, failure);
  return false;
}

}  // namespace platform::audio
