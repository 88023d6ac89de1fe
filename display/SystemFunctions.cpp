#include "display/SystemFunctions.h"

#include <atomic>
#include <mutex>

namespace display {

namespace {

std::atomic<BOOL> all_keys_flag{FALSE};

// Keeps the flag, as the platform's own does, so that the previous mode can be answered.
BOOL fallback_all_keys(BOOL all_keys) { return all_keys_flag.exchange(all_keys); }
BOOL fallback_full_screen(HWND, DWORD) { return TRUE; }

struct Binding {
  std::mutex mutex;
  FunctionLookup lookup = nullptr;
  bool bound = false;
  SystemFunctions functions{fallback_all_keys, fallback_full_screen};
};

Binding& binding() {
  static Binding instance;
  return instance;
}

template <class Function>
Function find(FunctionLookup lookup, const char16_t* library, const char* name, Function fallback) {
  void* found = lookup ? lookup(library, name) : nullptr;
  return found ? reinterpret_cast<Function>(found) : fallback;
}

}  // namespace

const SystemFunctions& system_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  if (!state.bound) {
    state.functions.AllKeys = find(state.lookup, u"coredll.dll", "AllKeys", fallback_all_keys);
    state.functions.SHFullScreen = find(state.lookup, u"aygshell.dll", "SHFullScreen", fallback_full_screen);
    state.bound = true;
  }
  return state.functions;
}

void set_function_lookup(FunctionLookup lookup) {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  state.lookup = lookup;
  state.bound = false;
  all_keys_flag = FALSE;
}

}  // namespace display
