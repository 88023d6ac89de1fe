#include "scheduling/StatusFileWriter.h"

#include <algorithm>

#include "base/Log.h"

StatusFileWriter::StatusFileWriter() = default;

void StatusFileWriter::write(const std::optional<StatusAlarm>& next, int quantity) {
  retry_.cancel();
  next_ = next;
  quantity_ = quantity;
  pending_ = true;
  delay_ = 0.0;
  attempt();
}

void StatusFileWriter::on_event(os::Timer&, int) {
  if (pending_) attempt();
}

void StatusFileWriter::attempt() {
  if (write_status_file(next_, quantity_)) {
    pending_ = false;
    return;
  }
  delay_ = delay_ > 0.0 ? std::min(delay_ * 2, kLongestRetrySeconds) : kFirstRetrySeconds;
  os::Log::get() << "StatusFileWriter: the status file was not written, again in '" << delay_ << "' s\n";
  retry_.start(delay_);
}
