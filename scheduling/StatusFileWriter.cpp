/*
 * Writes the status at once and, when the write is refused, retries it on a timer with a wait that
 * doubles each time.
 */
#include "scheduling/StatusFileWriter.h"

#include <algorithm>

#include "base/Log.h"

void StatusFileWriter::write(const std::optional<StatusAlarm>& next, int quantity) {
  // Cancelling first also starts the back-off again from the first wait.
  retry_.cancel();
  next_ = next;
  quantity_ = quantity;
  delay_ = 0.0;
  attempt();
}

void StatusFileWriter::on_event(os::Timer&, int) { attempt(); }

void StatusFileWriter::attempt() {
  if (write_status_file(next_, quantity_)) return;
  // The waits run 0.25, 0.5, 1, 2, 4, 8, 16 and 32 s, then 60 s each time, since doubling 32 gives
  // 64, which is capped.
  delay_ = delay_ > 0.0 ? std::min(delay_ * 2, kLongestRetrySeconds) : kFirstRetrySeconds;
  os::Log::get() << "StatusFileWriter: the status file was not written, again in '" << delay_ << "' s\n";
  retry_.start(delay_);
}
