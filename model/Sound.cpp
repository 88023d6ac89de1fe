#include "model/Sound.h"

#include "audio/SoundFormats.h"

Sound::Sound(std::u16string_view path, double volume) : file_(open_sound_file(path)) {
  if (file_) file_->get_output().connect(&player_);
  apply_volume(volume);
}

Sound::~Sound() {
  stop();
  if (saved_volume_) set_output_volume(*saved_volume_);
  // The player, declared last, goes first: its thread ends before the file it pulls from.
}

void Sound::play() {
  if (file_) player_.play();
}

void Sound::stop() {
  player_.stop();
  if (file_) file_->get_reader().set_position(0);
}

bool Sound::is_playing() { return file_ && !player_.is_paused() && !player_.is_finished(); }

void Sound::set_volume(double volume) { apply_volume(volume); }

void Sound::apply_volume(double volume) {
  // NaN fails the test too, and changes nothing.
  if (!(volume >= 0.0)) return;
  // The volume to give back is the one found before the first change; a device volume
  // that cannot be read is not restored, rather than restored as silence.
  if (!saved_volume_) saved_volume_ = get_output_volume();
  set_output_volume(volume);
}
