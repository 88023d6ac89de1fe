/*
 * Base of every per-format sound file: it owns the reader and the optional decoder, links one to
 * the other, and hands out whichever end gives PCM.
 */
#include "audio/SoundFile.h"

#include <utility>

SoundFile::SoundFile(std::u16string_view format_name, std::u16string_view path, std::unique_ptr<SoundReader> reader,
                     std::unique_ptr<AudioStream> decoder)
    : format_name_(format_name), title_(path), reader_(std::move(reader)), decoder_(std::move(decoder)) {
  if (decoder_) reader_->connect(decoder_.get());
}

SoundFile::~SoundFile() {
  decoder_.reset();
  reader_.reset();
}

AudioSource& SoundFile::get_output() {
  if (decoder_) return *decoder_;
  return *reader_;
}

void SoundFile::reset_decoder() {
  // Without a decoder there is no decoded state to drop, so nothing happens.
  if (decoder_) decoder_->on_rewind();
}
