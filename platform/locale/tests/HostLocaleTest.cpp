#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/TempDevice.h"

extern char** environ;

namespace {

// Runs a test program with extra environment entries; nullopt when it fails or takes over 5 s.
std::optional<std::string> run_program(const std::string& name, const std::vector<std::string>& extra_environment) {
  std::string path = std::string(BELLWICK_TEST_PROGRAMS) + "/" + name;
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  char* argv[] = {path.data(), nullptr};
  pid_t child = 0;
  int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return std::nullopt;
  }
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool finished = false;
  while (!finished) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd reader{pipe_ends[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&reader, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t length = read(pipe_ends[0], buffer, sizeof buffer);
    if (length <= 0)
      finished = true;
    else
      output.append(buffer, static_cast<std::size_t>(length));
  }
  close(pipe_ends[0]);
  if (!finished) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

TEST(HostLocale, a_german_host_locale_changes_no_device_text) {
  platform::testing::TempDevice device;
  const std::string expected =
      "07:00:42\n"
      "12 December 2008\n"
      "Monday\n"
      "STRAßE ЁЖ Ä I\n"
      "ii σασ\n"
      "€ä\n"
      "e9 1252\n";
  // The environment a program inherits entries first: these win over any inherited ones.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, std::vector<std::string>{"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8",
                                                             "LC_TIME=de_DE.UTF-8", "LC_CTYPE=de_DE.UTF-8"}}) {
    std::optional<std::string> output = run_program("locale_print", environment);
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, expected) << (environment.empty() ? "inherited" : "de_DE");
  }
}

}  // namespace
