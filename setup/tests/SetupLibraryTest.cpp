// The shared library as an installer loads it from the device: the four hooks found by name,
// called around the copying and the removal, each answering 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/DateTime.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "setup/SetupExports.h"
#include "win32/display.h"
#include "win32/registry.h"
#include "win32/resources.h"

namespace {

namespace fs = std::filesystem;

// Fixed start for the virtual clock; the install hook's registration is checked against this
// moment with only its minute field changed.
constexpr SYSTEMTIME kNow{2030, 6, 0, 15, 8, 0, 0, 0};

template <class Hook>
Hook find_hook(HMODULE library, const char16_t* name) {
  // The export found by name goes through a plain function pointer into the hook's own type; a
  // name the library does not export gives null, which the assertion after the four lookups
  // catches.
  return reinterpret_cast<Hook>(reinterpret_cast<void (*)()>(GetProcAddressW(library, name)));
}

// True only when the Today item's key opens for reading; the key is closed again at once.
bool item_registered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\MarnBellwick", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

platform::notify::Registrations registrations() {
  platform::notify::Registrations stored;
  // A failed read marks the test failed but does not stop it, and the default-constructed value
  // comes back.
  EXPECT_TRUE(platform::notify::read(stored));
  return stored;
}

TEST(SetupLibraryTest, an_installer_finds_the_four_hooks_by_name_and_they_register_and_remove_the_product) {
  platform::testing::TempDevice device;
  platform::testing::VirtualClock clock(kNow);
  fs::create_directories(device.host("\\Windows"));
  // The built library is linked into the temp device's Windows folder, so the device path given to
  // LoadLibraryW reaches it.
  fs::create_symlink(BELLWICK_SETUP_LIBRARY, device.host("\\Windows\\MarnBellwickSetup.dll"));

  HMODULE library = LoadLibraryW(u"\\Windows\\MarnBellwickSetup.dll");
  ASSERT_NE(library, nullptr) << GetLastError();
  const auto install_init = find_hook<InstallInitHook>(library, u"Install_Init");
  const auto install_exit = find_hook<InstallExitHook>(library, u"Install_Exit");
  const auto uninstall_init = find_hook<UninstallInitHook>(library, u"Uninstall_Init");
  const auto uninstall_exit = find_hook<UninstallExitHook>(library, u"Uninstall_Exit");
  ASSERT_TRUE(install_init && install_exit && uninstall_init && uninstall_exit);

  // The hooks run in an installer's order: the init hook before copying, the exit hook after it.
  EXPECT_EQ(install_init(nullptr, TRUE, FALSE, u"\\Program Files\\Marn\\Bellwick"), 0);
  EXPECT_EQ(install_exit(nullptr, u"\\Program Files\\Marn\\Bellwick", 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(item_registered());
  // A minute after the test's clock: the library runs on this program's platform.
  ASSERT_EQ(registrations().times.size(), 1u);
  SYSTEMTIME start = kNow;
  // kNow's minute is 0, so setting it to 1 moves exactly one minute on without carrying into the
  // hour.
  start.wMinute = 1;
  EXPECT_EQ(registrations().times[0].moment, os::DateTime(start).ticks());

  EXPECT_EQ(uninstall_init(nullptr, u"\\Program Files\\Marn\\Bellwick"), 0);
  EXPECT_EQ(uninstall_exit(nullptr), 0);
  EXPECT_FALSE(item_registered());
  // Removal must drop every stored registration, leaving the store equal to an empty one.
  EXPECT_EQ(registrations(), platform::notify::Registrations{});
  // The library is freed last, after no hook is called again.
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
