/*
 * Reads and writes the volume shared by every process of the device as one line of text, "0x" and
 * eight hex digits, in the device's state folder, falling back to kFullVolume on anything else.
 */
#include "platform/audio/DeviceVolume.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/StateFile.h"

namespace platform::audio {
namespace {

constexpr char kFileName[] = "audio-volume";

}  // namespace

DWORD device_volume() {
  std::string text;
  if (kernel::read_file(device::state_dir() / kFileName, text) != kernel::ReadResult::read) return kFullVolume;
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return kFullVolume;
  text = text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 16);
  // Only a token of exactly ten characters, "0x" then eight hex digits and nothing after, is
  // taken: "0x7FFF7FFF" gives 0x7FFF7FFF, while "0x7FFF" gives full volume.
  if (text.size() != 10 || !text.starts_with("0x") || *end != '\0' || value > 0xFFFFFFFFul) return kFullVolume;
  return static_cast<DWORD>(value);
}

// Replaced whole, so a reader sees the old value or the new one.
bool set_device_volume(DWORD volume) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X\n", static_cast<unsigned>(volume));
  return kernel::replace_file(device::state_dir() / kFileName, text);
}

}  // namespace platform::audio
