/*
 * Builds the ADPCM sound file from a block reader driven by the ADPCM WAV header, whose blocks go
 * to an ADPCM decoder stream for 16-bit PCM.
 */
#include "audio/formats/AdpcmSoundFile.h"

#include "audio/formats/AdpcmDecoder.h"
#include "audio/formats/AdpcmWaveFormat.h"
#include "audio/formats/BlockWavReader.h"

AdpcmSoundFile::AdpcmSoundFile(std::u16string_view path)
    : SoundFile(kFormatAdpcm, path, std::make_unique<BlockWavReader>(path, std::make_unique<AdpcmWaveFormat>()),
                std::make_unique<AdpcmDecoder>()) {}
