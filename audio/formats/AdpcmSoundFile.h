// A WAV file of ADPCM data, as open_sound_file gives it.
#pragma once

#include <string_view>

#include "audio/SoundFile.h"

class AdpcmSoundFile final : public SoundFile {
 public:
  explicit AdpcmSoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override { return writer.accept_adpcm(get_reader()); }
};
