// The file back end: each open writes its own WAV file in the device's state/audio-out/
// (0001.wav, 0002.wav, ... in the order of the opens of every process of the device),
// holding exactly the samples that were played, gain applied, paced like the null back
// end. Opens, closes and volume changes are appended to state/audio-log.txt, a line each:
//   open 0001.wav 22050 Hz 16-bit mono
//   volume 0001.wav 0xFFFFFFFF
//   volume device 0x7FFF7FFF
//   close 0001.wav 88200 bytes
#pragma once

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class FileBackend final : public AudioBackend {
 public:
  std::unique_ptr<AudioOutput> open(const AudioFormat& format, std::string& error) override;
  void device_volume_changed(DWORD volume) override;
};

}  // namespace platform::audio
