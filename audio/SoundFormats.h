// Opening a sound file by probing: every reader is tried on the file in a fixed order and
// the first that accepts its header wins. The file name's extension plays no part.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "audio/SoundFile.h"

struct SoundFormat {
  std::u16string_view name;
  // The format's SoundFile on the path; its reader tells whether the file was accepted.
  std::unique_ptr<SoundFile> (*open)(std::u16string_view path);
};

// Every format in probe order.
std::span<const SoundFormat> sound_formats();

// The first format whose reader accepts the file, or null when none does (a missing file
// included).
std::unique_ptr<SoundFile> open_sound_file(std::u16string_view path);
