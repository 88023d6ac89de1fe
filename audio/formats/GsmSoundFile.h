// A WAV file of GSM data, as open_sound_file gives it.
#pragma once

#include <string_view>

#include "audio/SoundFile.h"

class GsmSoundFile final : public SoundFile {
 public:
  explicit GsmSoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override { return writer.accept_gsm(get_reader()); }
};
