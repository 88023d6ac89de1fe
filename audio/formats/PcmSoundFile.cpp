#include "audio/formats/PcmSoundFile.h"

#include "audio/formats/PcmWavReader.h"

// The reader gives PCM itself: no decoder.
PcmSoundFile::PcmSoundFile(std::u16string_view path)
    : SoundFile(kFormatPcm, path, std::make_unique<PcmWavReader>(path)) {}
