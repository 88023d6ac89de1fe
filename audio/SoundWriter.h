// A recording sink: the encoder and file writer that turn pushed PCM into a sound file of
// one format. create_sound_writer builds one by its format name; a recorder is linked to
// get_input(). The writers take their format from the first block they receive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "audio/AudioSink.h"
#include "audio/AudioStream.h"
#include "audio/SoundFile.h"

class SoundWriter final : public SoundFileTarget {
 public:
  // The encoder, when there is one, is linked to the file writer.
  SoundWriter(std::u16string_view format_name, std::unique_ptr<AudioStream> encoder,
              std::unique_ptr<AudioSink> file_writer);
  // The encoder goes first, so that its last output still reaches the file; then the
  // file writer finishes the file.
  ~SoundWriter() override;
  SoundWriter(const SoundWriter&) = delete;
  SoundWriter& operator=(const SoundWriter&) = delete;

  // Where the PCM goes: the encoder, or the file writer when the format needs none.
  AudioSink& get_input();
  // Null for a format without an encoder.
  AudioStream* get_encoder() { return encoder_.get(); }
  AudioSink& get_file_writer() { return *file_writer_; }
  std::u16string get_format_name() const { return format_name_; }

  // A reader of the writer's own format is linked straight to the file writer, so its
  // data is copied as it is; every other format is refused.
  bool accept_mpc(SoundReader& reader) override { return accept(kFormatMpc, reader); }
  bool accept_vorbis(SoundReader& reader) override { return accept(kFormatVorbis, reader); }
  bool accept_gsm(SoundReader& reader) override { return accept(kFormatGsm, reader); }
  bool accept_adpcm(SoundReader& reader) override { return accept(kFormatAdpcm, reader); }
  bool accept_pcm(SoundReader& reader) override { return accept(kFormatPcm, reader); }
  bool accept_mp3(SoundReader& reader) override { return accept(kFormatMp3, reader); }

 private:
  bool accept(std::u16string_view format_name, SoundReader& reader);

  const std::u16string format_name_;
  std::unique_ptr<AudioStream> encoder_;
  std::unique_ptr<AudioSink> file_writer_;
};

// The writer of the format named exactly (case counts) "PCM", "mp3", "ADPCM" or "GSM";
// null for any other name. The bit rate is the MP3 stream's, in bits per second.
// Channels, bits and rate are not used: every writer takes them from its first block.
std::unique_ptr<SoundWriter> create_sound_writer(std::u16string_view path, std::u16string_view format_name,
                                                 std::int32_t channels, std::int32_t bits, std::int32_t rate,
                                                 std::int32_t bit_rate, bool append);
