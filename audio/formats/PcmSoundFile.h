// A WAV file of PCM data, as open_sound_file gives it.
#pragma once

#include <string_view>

#include "audio/SoundFile.h"

class PcmSoundFile final : public SoundFile {
 public:
  explicit PcmSoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override { return writer.accept_pcm(get_reader()); }
};
