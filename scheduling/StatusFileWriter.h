// Keeps the home-screen status file up to date. A write the device refuses (another program
// reading the file at that moment, which keeps it from being replaced, or a full store) is
// not dropped: the status waits and is written again, soon at first and then less and less
// often, until the write goes through or a newer status takes its place. The retry timer runs
// only while a status waits, so a program with nothing to write is never woken for it.
#pragma once

#include <optional>

#include "base/ActiveScheduler.h"
#include "scheduling/StatusFile.h"

class StatusFileWriter final : public os::TimerListener {
 public:
  // The first wait before a refused status is written again; it doubles with every refusal
  // up to the longest.
  static constexpr double kFirstRetrySeconds = 0.25;
  static constexpr double kLongestRetrySeconds = 60.0;

  StatusFileWriter() = default;
  StatusFileWriter(const StatusFileWriter&) = delete;
  StatusFileWriter& operator=(const StatusFileWriter&) = delete;

  // Writes the status at once (write_status_file). When that fails it waits for the retry
  // timer, which needs the program's active scheduler; a status waiting from before is
  // dropped either way, this one being newer.
  void write(const std::optional<StatusAlarm>& next, int quantity);
  // Whether a status waits to be written: a refused one always waits for the retry timer.
  bool pending() const { return retry_.is_active(); }

 private:
  void on_event(os::Timer& source, int data) override;
  // One write of the waiting status; when refused, the retry timer is started.
  void attempt();

  std::optional<StatusAlarm> next_;
  int quantity_ = 0;
  double delay_ = 0.0;  // the wait before the retry under way, 0 before the first
  os::Timer retry_{*this};
};
