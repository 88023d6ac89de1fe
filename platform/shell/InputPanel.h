// The process's input panel, for the test hooks.
#pragma once

namespace platform::shell {

// The panel down without announcing it, and its window gone when the calling thread made it.
void reset_input_panel();

}  // namespace platform::shell
