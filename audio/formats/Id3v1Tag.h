// The 128-byte tag that many MP3 files carry at their end; the MP3 sound file takes
// its title from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Id3v1Tag {
  bool found = false;
  std::u16string title;
  std::u16string artist;
  std::u16string album;
  std::u16string year;
  std::u16string comment;
  int track = 0;  // 0 when the comment holds no track number
  int genre = 0;
};

// Reads the tag from the last 1000 bytes of the file; `found` stays false when the file
// cannot be read or has no tag there.
Id3v1Tag read_id3v1(std::u16string_view path);
// The tag in `bytes`, the end of a file: the last "TAG" that has a whole tag behind it.
Id3v1Tag parse_id3v1(std::string_view bytes);
