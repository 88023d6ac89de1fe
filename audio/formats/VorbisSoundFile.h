// An Ogg Vorbis file: its reader decodes, so the reader itself gives the PCM.
#pragma once

#include <memory>
#include <string_view>

#include "audio/SoundFile.h"

class VorbisSoundFile final : public SoundFile {
 public:
  explicit VorbisSoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override;
};
