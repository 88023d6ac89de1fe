/*
 * Tests LoadLibraryW and LoadLibraryExW with host shared libraries linked into a temporary device.
 * The tests cover the folders a name is searched in, the error for each refusal, DllMain calls
 * counted across repeated loads, which names GetProcAddressW finds, and the state a library shares
 * with the program. The test libraries report each DllMain call through library_test_record into
 * entry_calls. The fixture sets the running module's path so that the program's folder takes part
 * in the search, and clears entry_calls before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/display.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace {

// Calls are recorded in order as (module, reason) pairs so that tests can compare whole call
// sequences.
std::vector<std::pair<HMODULE, DWORD>> entry_calls;

}  // namespace

// The test libraries report their DllMain calls here; the test program exports it to them.
extern "C" void library_test_record(HMODULE module, DWORD reason) { entry_calls.emplace_back(module, reason); }

namespace {

namespace fs = std::filesystem;

// The fixture reports this as the running program, which makes \Program Files\Marn\Bellwick the
// program's folder in the search.
constexpr const char16_t* program = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

// Kind "plain", for example, gives test_library_plain.so in the BELLWICK_TEST_LIBRARIES folder.
fs::path library_file(const std::string& kind) {
  return fs::path(BELLWICK_TEST_LIBRARIES) / ("test_library_" + kind + ".so");
}

// Casting through a plain function pointer turns the FARPROC into the requested signature; a
// missing export yields nullptr.
template <typename Function>
Function bind(HMODULE module, LPCWSTR name) {
  FARPROC proc = GetProcAddressW(module, name);
  return proc ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}

class HostLibraries : public ::testing::Test {
 protected:
  HostLibraries() {
    platform::kernel::set_module_path_for_testing(std::u16string(program));
    entry_calls.clear();
  }
  // Resetting to nullopt means later tests see the default module path, not this fixture's.
  ~HostLibraries() override { platform::kernel::set_module_path_for_testing(std::nullopt); }

  // Links a device path to a test library, as the installer places one.
  void install(const std::string& device_path, const std::string& kind) {
    // device.host maps a device path to its host file. That file becomes a symlink to the built
    // library, and loading accepts such a link.
    fs::path file = device.host(device_path);
    fs::create_directories(file.parent_path());
    fs::create_symlink(library_file(kind), file);
  }

  platform::testing::TempDevice device;
};

// The second case installs a library in \Windows that refuses attach, so picking it over the
// program's folder would fail with ERROR_DLL_INIT_FAILED. A bare name gets ".dll" added and
// matches in any case. A name with a folder part is looked up only there. An error of 0 also
// requires exactly one attach call for the module.
TEST_F(HostLibraries, a_name_is_found_where_the_device_looks_and_refused_with_the_reason) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> installed;  // device path, library kind
    const char16_t* asked;
    DWORD error;  // 0: loads, and its attach is accepted
  };
  const Case cases[] = {
      {"bare name in \\Windows", {{"\\Windows\\MarnBellwickToday.dll", "plain"}}, u"MarnBellwickToday.dll", 0},
      {"bare name in the program's folder first",
       {{"\\Program Files\\Marn\\Bellwick\\Setup.dll", "plain"}, {"\\Windows\\Setup.dll", "refuses"}},
       u"Setup.dll",
       0},
      {"any case, .dll added", {{"\\Windows\\MarnBellwickToday.dll", "plain"}}, u"MARNBELLWICKTODAY", 0},
      {"device path", {{"\\Windows\\MarnBellwickToday.dll", "plain"}}, u"\\windows\\marnbellwicktoday.dll", 0},
      {"path relative to the root",
       {{"\\Windows\\MarnBellwickToday.dll", "plain"}},
       u"Windows/MarnBellwickToday.dll",
       0},
      {"bare name elsewhere", {{"\\Temp\\Other.dll", "plain"}}, u"Other.dll", ERROR_MOD_NOT_FOUND},
      {"a path is not searched", {{"\\Windows\\Other.dll", "plain"}}, u"\\Temp\\Other.dll", ERROR_MOD_NOT_FOUND},
      {"a folder", {}, u"\\Windows", ERROR_MOD_NOT_FOUND},
      {"attach refused", {{"\\Windows\\Refuses.dll", "refuses"}}, u"Refuses.dll", ERROR_DLL_INIT_FAILED},
      {"import missing", {{"\\Windows\\Broken.dll", "missing_import"}}, u"Broken.dll", ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Installed links are removed at the end of each case, so the next case starts from only its
    // own files. The folders themselves remain.
    fs::create_directories(device.host("\\Windows"));
    for (const auto& [path, kind] : c.installed) install(path, kind);
    // Cleared after installing so that only this load's DllMain calls are compared.
    entry_calls.clear();
    SetLastError(0);
    HMODULE module = LoadLibraryW(c.asked);
    if (c.error) {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
    } else if (module) {
      EXPECT_EQ(entry_calls, (std::vector<std::pair<HMODULE, DWORD>>{{module, DLL_PROCESS_ATTACH}}));
      EXPECT_TRUE(FreeLibrary(module));
    } else {
      ADD_FAILURE() << "not loaded, error " << GetLastError();
    }
    for (const auto& installed : c.installed) fs::remove(device.host(installed.first));
  }
}

// A regular file with text content fails the load with ERROR_BAD_EXE_FORMAT rather than
// ERROR_MOD_NOT_FOUND.
TEST_F(HostLibraries, a_file_that_is_no_library_is_refused) {
  fs::create_directories(device.host("\\Windows"));
  std::ofstream(device.host("\\Windows\\Text.dll")) << "not a library";
  EXPECT_EQ(LoadLibraryW(u"Text.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

// The library lies outside fs/ and is reached only through the directory link \Linked. fs/ is
// created first because the link needs an existing parent. Loading through the linked folder is
// refused with ERROR_ACCESS_DENIED.
TEST_F(HostLibraries, a_library_behind_a_linked_folder_is_refused) {
  fs::create_directories(device.root() / "elsewhere");
  fs::create_symlink(library_file("plain"), device.root() / "elsewhere" / "Linked.dll");
  fs::create_directories(device.fs());
  fs::create_directory_symlink(device.root() / "elsewhere", device.host("\\Linked"));
  EXPECT_EQ(LoadLibraryW(u"\\Linked\\Linked.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A bare name and a full path give the same handle with a load count of two. Only the second
// FreeLibrary detaches. After that, the handle is invalid for FreeLibrary and for GetProcAddressW.
TEST_F(HostLibraries, attach_runs_at_the_first_load_and_detach_at_the_last_free_however_it_is_named) {
  install("\\Windows\\MarnBellwickToday.dll", "plain");
  HMODULE first = LoadLibraryW(u"MarnBellwickToday.dll");
  HMODULE second = LoadLibraryW(u"\\Windows\\MarnBellwickToday.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(entry_calls.size(), 1u);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(entry_calls.size(), 1u);
  EXPECT_NE(GetProcAddressW(first, u"LibraryAnswer"), nullptr);  // still loaded once
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(entry_calls,
            (std::vector<std::pair<HMODULE, DWORD>>{{first, DLL_PROCESS_ATTACH}, {first, DLL_PROCESS_DETACH}}));
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetProcAddressW(first, u"LibraryAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Lookup matches case exactly, so "libraryanswer" fails. The empty name and ordinal 240, passed
// through MAKEINTRESOURCEW, are not found either.
TEST_F(HostLibraries, only_the_library_s_own_exports_are_found) {
  install("\\Windows\\MarnBellwickToday.dll", "plain");
  HMODULE module = LoadLibraryW(u"MarnBellwickToday.dll");
  ASSERT_NE(module, nullptr);
  auto answer = bind<int (*)()>(module, u"LibraryAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // What it imports (from the program or the host's C library) is no export of its own.
  for (const char16_t* name : {u"SetLastError", u"library_test_record", u"malloc", u"libraryanswer", u""}) {
    // Each char16_t is narrowed to char, which keeps these ASCII names readable in the trace.
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(module, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(240)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
}

// Both kinds must behave the same. The library's SetLastError sets the program's error, and a
// handle the program creates is closed by the library. The program's own CloseHandle then fails
// because the handle is already gone.
TEST_F(HostLibraries, a_library_uses_the_loading_program_s_platform_even_when_it_carries_one) {
  for (const char* kind : {"plain", "carries_platform"}) {
    SCOPED_TRACE(kind);
    std::string path = std::string("\\Windows\\") + kind + ".dll";
    install(path, kind);
    HMODULE module = LoadLibraryW(platform::utf8_to_utf16(path).c_str());
    ASSERT_NE(module, nullptr);
    auto set_error = bind<void (*)(DWORD)>(module, u"LibrarySetError");
    auto close = bind<BOOL (*)(HANDLE)>(module, u"LibraryCloseHandle");
    ASSERT_TRUE(set_error && close);
    set_error(4321);
    EXPECT_EQ(GetLastError(), 4321u);
    // A handle of the program is one of the library's: there is one handle table.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(close(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_TRUE(FreeLibrary(module));
  }
}

// tapres.dll loads as a data file from the device's built-in resources without any DllMain call,
// although a host library sits at \Windows\tapres.dll. A host library loaded as a data file fails
// with ERROR_NOT_SUPPORTED and is never attached.
TEST_F(HostLibraries, built_in_libraries_still_answer_and_a_host_library_is_no_data_file) {
  install("\\Windows\\MarnBellwickToday.dll", "plain");
  install("\\Windows\\tapres.dll", "plain");
  // The device's own names win over a file of the same name.
  HMODULE resources = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  EXPECT_TRUE(entry_calls.empty());
  EXPECT_TRUE(FreeLibrary(resources));
  HMODULE system = LoadLibraryW(u"coredll.dll");
  ASSERT_NE(system, nullptr);
  EXPECT_NE(GetProcAddressW(system, u"AllKeys"), nullptr);
  EXPECT_TRUE(FreeLibrary(system));
  EXPECT_EQ(LoadLibraryExW(u"MarnBellwickToday.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(entry_calls.empty());
}

}  // namespace
