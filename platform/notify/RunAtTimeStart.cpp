#include "platform/notify/RunAtTimeStart.h"

#include <cstdlib>
#include <string>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Processes.h"

namespace platform::notify {
namespace {

// The moment in the text form of the store, so that a look at the process tells it too.
const std::string kVariable = std::string(kernel::kStartVariablePrefix) + "RUN_AT_TIME";

}  // namespace

BOOL start_for_time(const TimeRegistration& registration, PROCESS_INFORMATION& started) {
  return kernel::create_process_with(registration.program.c_str(), u"AppRunAtTime",
                                     {kVariable + "=" + clock::moment_text(registration.moment)}, &started);
}

std::optional<std::uint64_t> started_for_time() {
  const char* moment = std::getenv(kVariable.c_str());
  if (!moment) return std::nullopt;
  return clock::parse_moment(moment);
}

}  // namespace platform::notify
