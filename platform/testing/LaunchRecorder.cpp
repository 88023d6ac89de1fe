/*
 * Recorders form a stack through previous_: each constructor makes itself the active one, and each
 * destructor restores the one below, so they must end in reverse order. A start is recorded only
 * by the top recorder, under active_mutex.
 */
#include "platform/testing/LaunchRecorder.h"

namespace platform::testing {
namespace {

std::mutex active_mutex;
LaunchRecorder* active = nullptr;

}  // namespace

LaunchRecorder::LaunchRecorder(bool start_programs) : start_programs_(start_programs) {
  std::lock_guard lock(active_mutex);
  previous_ = active;
  active = this;
}

LaunchRecorder::~LaunchRecorder() {
  std::lock_guard lock(active_mutex);
  active = previous_;
}

std::vector<LaunchRecorder::Launch> LaunchRecorder::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

bool LaunchRecorder::record(std::u16string_view program, std::u16string_view command_line) {
  // The destructor takes the same lock, so the active recorder cannot go away while a start is
  // being recorded.
  std::lock_guard lock(active_mutex);
  if (!active) return true;
  std::lock_guard own(active->mutex_);
  active->launches_.push_back({std::u16string(program), std::u16string(command_line)});
  return active->start_programs_;
}

}  // namespace platform::testing
