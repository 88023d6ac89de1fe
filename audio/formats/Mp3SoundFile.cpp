/*
 * Pairs an Mp3Reader with an Mp3Decoder and takes the title from the file's ID3v1 tag when it has
 * one.
 */
#include "audio/formats/Mp3SoundFile.h"

#include "audio/formats/Id3v1Tag.h"
#include "audio/formats/Mp3Decoder.h"
#include "audio/formats/Mp3Reader.h"

Mp3SoundFile::Mp3SoundFile(std::u16string_view path)
    : SoundFile(kFormatMp3, path, std::make_unique<Mp3Reader>(path), std::make_unique<Mp3Decoder>()) {
  if (!get_reader().is_open()) return;
  Id3v1Tag tag = read_id3v1(path);
  if (tag.found && !tag.title.empty()) set_title(tag.title);
}

// The writer is handed the reader, not the decoder.
bool Mp3SoundFile::connect_to(SoundFileTarget& writer) { return writer.accept_mp3(get_reader()); }
