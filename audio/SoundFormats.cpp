#include "audio/SoundFormats.h"

#include "audio/formats/AdpcmSoundFile.h"
#include "audio/formats/GsmSoundFile.h"
#include "audio/formats/Mp3SoundFile.h"
#include "audio/formats/MpcSoundFile.h"
#include "audio/formats/PcmSoundFile.h"
#include "audio/formats/VorbisSoundFile.h"

namespace {

template <class Format>
std::unique_ptr<SoundFile> open_as(std::u16string_view path) {
  return std::make_unique<Format>(path);
}

// Probe order: the WAV encodings first, since their headers are exact; MP3 last, since
// its frame search accepts the most. One line per format.
// clang-format off
constexpr SoundFormat kSoundFormats[] = {
    {kFormatPcm, open_as<PcmSoundFile>},
    {kFormatAdpcm, open_as<AdpcmSoundFile>},
    {kFormatGsm, open_as<GsmSoundFile>},
    {kFormatVorbis, open_as<VorbisSoundFile>},
    {kFormatMpc, open_as<MpcSoundFile>},
    {kFormatMp3, open_as<Mp3SoundFile>},
};
// clang-format on

}  // namespace

std::span<const SoundFormat> sound_formats() { return kSoundFormats; }

std::unique_ptr<SoundFile> open_sound_file(std::u16string_view path) {
  if (path.empty()) return nullptr;
  for (const SoundFormat& format : kSoundFormats) {
    std::unique_ptr<SoundFile> file = format.open(path);
    if (file->get_reader().is_open()) return file;
  }
  return nullptr;
}
