/*
 * Builds the GSM sound file from a block reader driven by the GSM WAV header, whose blocks go to a
 * GSM decoder stream.
 */
#include "audio/formats/GsmSoundFile.h"

#include "audio/formats/BlockWavReader.h"
#include "audio/formats/GsmDecoder.h"
#include "audio/formats/GsmWaveFormat.h"

GsmSoundFile::GsmSoundFile(std::u16string_view path)
    : SoundFile(kFormatGsm, path, std::make_unique<BlockWavReader>(path, std::make_unique<GsmWaveFormat>()),
                std::make_unique<GsmDecoder>()) {}
