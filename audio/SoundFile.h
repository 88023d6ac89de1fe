// An opened sound file: its reader, a decoder stream where the format needs one, and the
// source of PCM for a player. One subclass per format; open_sound_file picks it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "audio/AudioSource.h"
#include "audio/AudioStream.h"
#include "audio/SoundReader.h"

// The format names, also the names a recording writer is asked for by.
inline constexpr std::u16string_view kFormatPcm = u"PCM";
inline constexpr std::u16string_view kFormatAdpcm = u"ADPCM";
inline constexpr std::u16string_view kFormatGsm = u"GSM";
inline constexpr std::u16string_view kFormatVorbis = u"Vorbis";
inline constexpr std::u16string_view kFormatMpc = u"MPC";
inline constexpr std::u16string_view kFormatMp3 = u"mp3";

// A recording writer as a sound file sees it: one accept operation per format. A writer
// links the given reader straight to its file sink and answers true only for its own
// format, so that data is copied without decoding when the reader is pumped with skip.
class SoundFileTarget {
 public:
  virtual ~SoundFileTarget() = default;
  virtual bool accept_mpc(SoundReader&) { return false; }
  virtual bool accept_vorbis(SoundReader&) { return false; }
  virtual bool accept_gsm(SoundReader&) { return false; }
  virtual bool accept_adpcm(SoundReader&) { return false; }
  virtual bool accept_pcm(SoundReader&) { return false; }
  virtual bool accept_mp3(SoundReader&) { return false; }
};

class SoundFile {
 public:
  // The decoder goes first, then the reader.
  virtual ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // What gives PCM: the decoder stream, or the reader itself when there is none.
  AudioSource& get_output();
  SoundReader& get_reader() { return *reader_; }
  std::u16string get_format_name() const { return std::u16string(format_name_); }
  // The path it was opened on, unless the format gives a title of its own.
  std::u16string get_title() const { return title_; }

  // Links the reader's undecoded output to a writer of the same format (see
  // SoundFileTarget); false when the writer takes another format.
  virtual bool connect_to(SoundFileTarget& writer) = 0;
  // Drops what the decoder holds; a format whose decoder keeps state across units
  // replaces that state too.
  virtual void reset_decoder();

 protected:
  // Links the reader to the decoder when there is one.
  SoundFile(std::u16string_view format_name, std::u16string_view path, std::unique_ptr<SoundReader> reader,
            std::unique_ptr<AudioStream> decoder = nullptr);

  AudioStream* decoder() { return decoder_.get(); }
  void set_title(std::u16string title) { title_ = std::move(title); }

 private:
  std::u16string_view format_name_;
  std::u16string title_;
  std::unique_ptr<SoundReader> reader_;
  std::unique_ptr<AudioStream> decoder_;
};
