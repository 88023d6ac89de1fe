#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"

namespace {

// Runs a test program with extra environment entries; nullopt when it fails or takes over 5 s.
std::optional<std::string> run_program(const std::string& name, const std::vector<std::string>& extra_environment) {
  std::vector<std::string> environment(extra_environment);
  for (std::string& entry : platform::testing::inherited_environment()) environment.push_back(std::move(entry));
  return platform::testing::run_for_output({platform::testing::test_program(name)}, environment);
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
      "e9\n";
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
