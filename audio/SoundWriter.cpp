/*
 * Builds the recording sinks. A SoundWriter pairs an optional encoder with a file writer and links
 * the encoder's output to that writer. A table maps each format name to a builder. PCM goes
 * straight into a WAV writer. ADPCM and GSM encode into WAV writers that carry their own header
 * records, and mp3 encodes into an MP3 file writer. The accept path is separate: it links a reader
 * of the writer's own format to the file writer and bypasses the encoder.
 */
#include "audio/SoundWriter.h"

#include <utility>

#include "audio/formats/AdpcmEncoder.h"
#include "audio/formats/AdpcmWaveFormat.h"
#include "audio/formats/GsmEncoder.h"
#include "audio/formats/GsmWaveFormat.h"
#include "audio/formats/Mp3Encoder.h"
#include "audio/formats/Mp3FileWriter.h"
#include "audio/formats/PcmWaveFormat.h"
#include "audio/formats/WavWriter.h"

SoundWriter::SoundWriter(std::u16string_view format_name, std::unique_ptr<AudioStream> encoder,
                         std::unique_ptr<AudioSink> file_writer)
    : format_name_(format_name), encoder_(std::move(encoder)), file_writer_(std::move(file_writer)) {
  // With no encoder, get_input hands out the file writer itself, so nothing needs linking.
  if (encoder_) encoder_->connect(file_writer_.get());
}

SoundWriter::~SoundWriter() {
  encoder_.reset();
  file_writer_.reset();
}

AudioSink& SoundWriter::get_input() {
  if (encoder_) return *encoder_;
  return *file_writer_;
}

bool SoundWriter::accept(std::u16string_view format_name, SoundReader& reader) {
  if (format_name != format_name_) return false;
  // The file writer is linked, not get_input, so the reader's data reaches the file without
  // passing through the encoder.
  reader.connect(file_writer_.get());
  return true;
}

namespace {

// The bit rate is ignored here and in the ADPCM and GSM builders; only the MP3 encoder takes one.
std::unique_ptr<SoundWriter> pcm_writer(std::u16string_view path, std::int32_t, bool append) {
  return std::make_unique<SoundWriter>(kFormatPcm, nullptr,
                                       std::make_unique<WavWriter>(path, append, std::make_unique<PcmWaveFormat>()));
}

std::unique_ptr<SoundWriter> mp3_writer(std::u16string_view path, std::int32_t bit_rate, bool append) {
  return std::make_unique<SoundWriter>(kFormatMp3, std::make_unique<Mp3Encoder>(bit_rate),
                                       std::make_unique<Mp3FileWriter>(path, append));
}

std::unique_ptr<SoundWriter> adpcm_writer(std::u16string_view path, std::int32_t, bool append) {
  return std::make_unique<SoundWriter>(kFormatAdpcm, std::make_unique<AdpcmEncoder>(),
                                       std::make_unique<WavWriter>(path, append, std::make_unique<AdpcmWaveFormat>()));
}

std::unique_ptr<SoundWriter> gsm_writer(std::u16string_view path, std::int32_t, bool append) {
  return std::make_unique<SoundWriter>(kFormatGsm, std::make_unique<GsmEncoder>(),
                                       std::make_unique<WavWriter>(path, append, std::make_unique<GsmWaveFormat>()));
}

struct SoundWriterFormat {
  std::u16string_view name;
  std::unique_ptr<SoundWriter> (*create)(std::u16string_view path, std::int32_t bit_rate, bool append);
};

// One line per format. Vorbis and Musepack are read, never written.
// clang-format off
constexpr SoundWriterFormat kSoundWriterFormats[] = {
    {kFormatPcm, pcm_writer},
    {kFormatMp3, mp3_writer},
    {kFormatAdpcm, adpcm_writer},
    {kFormatGsm, gsm_writer},
};
// clang-format on

}  // namespace

std::unique_ptr<SoundWriter> create_sound_writer(std::u16string_view path, std::u16string_view format_name,
                                                 std::int32_t, std::int32_t, std::int32_t, std::int32_t bit_rate,
                                                 bool append) {
  // A linear scan: the first entry whose name is equal builds the writer, and a name that matches
  // none falls through to null.
  for (const SoundWriterFormat& format : kSoundWriterFormats)
    if (format.name == format_name) return format.create(path, bit_rate, append);
  return nullptr;
}
