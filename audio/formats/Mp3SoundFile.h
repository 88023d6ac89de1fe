// An MP3 file: the Mp3Reader, the Mp3Decoder behind it, and the title of the file's tag.
#pragma once

#include <memory>
#include <string_view>

#include "audio/SoundFile.h"

class Mp3SoundFile final : public SoundFile {
 public:
  // The title is the tag's title when the file has a tag with one, else the path.
  explicit Mp3SoundFile(std::u16string_view path);

  bool connect_to(SoundFileTarget& writer) override;
};
