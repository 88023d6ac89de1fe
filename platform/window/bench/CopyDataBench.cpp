// The round trip of SendMessageW(WM_COPYDATA) to a window of another process: the request
// over the receiver's socket, the hand-over to its message loop, the window procedure and
// the answer. Started without arguments it makes a temporary device, starts a copy of
// itself with "--receive" as the receiving process and measures; payload sizes are the
// hand-over's "%CommandLineEmpty%" (36 bytes), 4 KiB and 64 KiB.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

// Declared so that posix_spawn can hand the receiving process the same environment as this one.
extern char** environ;

namespace {

constexpr char16_t receiver_class[] = u"SkinnerClass_Bench";

// Answers WM_COPYDATA with the byte count it was given, so the sender can check that the whole
// payload crossed (a 4096-byte payload answers 4096). WM_DESTROY ends the message loop of
// run_receiver.
LRESULT receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// "ready" is printed only once the window exists, so that the parent's EnumWindows finds it. The
// flush is needed because stdout is a pipe here; without it the line could stay buffered and the
// parent would give up after its wait.
int run_receiver() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = receive;
  window_class.lpszClassName = receiver_class;
  if (!RegisterClassW(&window_class)) return 1;
  if (!CreateWindowExW(0, receiver_class, u"bench", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// EnumWindows callback: returning FALSE stops the enumeration at the first window of the
// receiver's class, after writing its handle through lParam.
BOOL find_receiver(HWND window, LPARAM lParam) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::u16string_view(name) != receiver_class) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = window;
  return FALSE;
}

HWND receiver_window = nullptr;

// The payload is filled with 'x'. An answer other than its size ends the run with an error instead
// of timing a failed exchange.
void BM_CopyDataRoundTrip(benchmark::State& state) {
  std::vector<char> payload(static_cast<std::size_t>(state.range(0)), 'x');
  COPYDATASTRUCT data{111, static_cast<DWORD>(payload.size()), payload.data()};
  for (auto _ : state) {
    LRESULT answer = SendMessageW(receiver_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    if (answer != static_cast<LRESULT>(payload.size())) {
      state.SkipWithError("the receiver did not answer");
      break;
    }
  }
  // Bytes processed are iterations times payload size; 1000 iterations at 4096 bytes count
  // 4,096,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Real time is measured because most of each round trip is spent waiting on the other process,
// which this thread's CPU time would not count.
BENCHMARK(BM_CopyDataRoundTrip)->Arg(36)->Arg(4096)->Arg(65536)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--receive") == 0) return run_receiver();

  // The device lives until main returns, so it covers the receiving process's whole run.
  platform::testing::TempDevice device;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and it does not keep the read end.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char self[] = "/proc/self/exe";
  char receive_flag[] = "--receive";
  char* child_argv[] = {self, receive_flag, nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, self, &actions, nullptr, child_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) return 1;

  char line[16] = {};
  pollfd ready{pipe_fds[0], POLLIN, 0};
  // Waits at most 10 s for the child's line; reading at most 15 bytes leaves the buffer's last
  // byte as a terminator.
  if (::poll(&ready, 1, 10000) <= 0 || ::read(pipe_fds[0], line, sizeof(line) - 1) <= 0) {
    std::fprintf(stderr, "the receiving process did not start\n");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return 1;
  }
  EnumWindows(find_receiver, reinterpret_cast<LPARAM>(&receiver_window));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Closing the window ends the receiver's loop through WM_DESTROY, and waitpid then collects the
  // child.
  PostMessageW(receiver_window, WM_CLOSE, 0, 0);
  ::waitpid(child, nullptr, 0);
  ::close(pipe_fds[0]);
  return 0;
}
