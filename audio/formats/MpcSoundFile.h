// A Musepack file: its reader decodes, so the reader itself gives the PCM.
#pragma once

#include <memory>
#include <string_view>

#include "audio/SoundFile.h"

class MpcSoundFile final : public SoundFile {
 public:
  explicit MpcSoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override;
};
