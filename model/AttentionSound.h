// The attention sound an alarm rings with. The settings keep the user's choice as it was
// made (empty while none was made); an alarm must never ring in silence for want of one, so
// without a choice, or with one that plays nothing, the sound that ships with Bellwick rings.
#pragma once

#include <string>
#include <string_view>

// Installed beside the programs; the preference form's volume test plays it too.
inline constexpr std::u16string_view kBuiltInAttentionSound = u"%app_path%/beep.wav";

// Whether the file opens as a sound and has something to play.
bool is_playable_sound(std::u16string_view path);

// The chosen attention sound when it plays, else the built-in one.
std::u16string attention_sound_to_play(std::u16string_view chosen);
