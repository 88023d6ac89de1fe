/*
 * Records one memo by creating the target file as a test, then building an MP3 writer and a PCM
 * recorder linked to it. start and pause drive the recorder. stop unlinks the recorder and then
 * deletes the recorder before the writer.
 */
#include "model/SoundRecorder.h"

#include "base/File.h"

namespace {

constexpr std::int32_t kChannels = 1;
constexpr std::int32_t kBits = 16;
constexpr std::int32_t kRate = 22050;
constexpr std::int32_t kBitRate = 32000;

}  // namespace

SoundRecorder::SoundRecorder(std::u16string_view path) {
  {
    os::File test(path, 1);
    // The test file closes at the end of this scope, before the writer opens the same path.
    if (!test.is_open()) return;
  }
  writer_ = create_sound_writer(path, kFormatMp3, kChannels, kBits, kRate, kBitRate, false);
  if (!writer_) return;
  recorder_ = std::make_unique<RecorderPCM>(kChannels, kRate, kBits);
  recorder_->connect(&writer_->get_input());
}

SoundRecorder::~SoundRecorder() { stop(); }

bool SoundRecorder::start() { return recorder_ && recorder_->start(); }

bool SoundRecorder::pause() { return recorder_ && recorder_->pause(); }

bool SoundRecorder::stop() {
  if (!recorder_) {
    // Without a recorder, any writer is still released.
    writer_.reset();
    return false;
  }
  recorder_->pause();
  // Under the writer's lock: the recorder thread may be pushing into it right now.
  recorder_->connect(nullptr);
  recorder_.reset();
  writer_.reset();
  return true;
}

std::u16string memo_path(const os::DateTime& start) {
  std::string timestamp;
  start.timestamp_text(timestamp);
  // Each timestamp character is widened one by one.
  return u"%app_path%/" + std::u16string(timestamp.begin(), timestamp.end());
}
