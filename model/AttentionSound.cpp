/*
 * Picks the attention sound to ring, falling back to the built-in file when the chosen one does
 * not open or has nothing to read.
 */
#include "model/AttentionSound.h"

#include <memory>

#include "audio/SoundFormats.h"

bool is_playable_sound(std::u16string_view path) {
  const std::unique_ptr<SoundFile> file = open_sound_file(path);
  return file && !file->get_reader().at_end();
}

std::u16string attention_sound_to_play(std::u16string_view chosen) {
  if (is_playable_sound(chosen)) return std::u16string(chosen);
  return std::u16string(kBuiltInAttentionSound);
}
