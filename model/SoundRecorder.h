// A voice memo recording: the wave-in recorder (one channel, 22050 Hz, 16 bits) linked to
// the MP3 writer (32000 bit/s) of one file. The record/play panel makes one per recording;
// it lives on the main thread while the audio engine's recorder thread does the real-time
// work and the encoding.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "audio/RecorderPCM.h"
#include "audio/SoundWriter.h"
#include "base/DateTime.h"

class SoundRecorder final {
 public:
  // Creates the target file as a test; only when that works are the writer and the
  // recorder made and linked. Recording waits for start.
  explicit SoundRecorder(std::u16string_view path);
  // Stops, so that the file holds everything recorded.
  ~SoundRecorder();
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  // Starts capturing; true when the input device opened. False, doing nothing, when the
  // file could not be created.
  bool start();
  // Stops capturing; everything captured so far is in the writer when it returns. True on
  // success.
  bool pause();
  // Pauses, unlinks the recorder from the writer and deletes both, which finishes and
  // closes the file (a recording that captured nothing leaves no file). False when there
  // was no recording to stop.
  bool stop();

  // The writer and the recorder exist: the file could be created and nothing stopped them.
  bool is_ready() const { return recorder_ != nullptr; }

 private:
  std::unique_ptr<SoundWriter> writer_;
  std::unique_ptr<RecorderPCM> recorder_;
};

// The path of a memo recorded from `start`: the program folder followed by the timestamp
// text of that moment, without extension ("%app_path%/2007 07 09 08 05 03.250").
std::u16string memo_path(const os::DateTime& start);
