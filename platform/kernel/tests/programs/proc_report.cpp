// A device program for the launcher's tests: writes what it was started with to
// <device>/proc-report.txt and ends with exit code 7. Started with "hang", it then waits
// until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* device = std::getenv("BELLWICK_DEVICE");
  const char* module = std::getenv("BELLWICK_MODULE");
  if (!device) return 2;
  std::filesystem::path report = std::filesystem::path(device) / "proc-report.txt";
  std::filesystem::path temporary = report;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "argc=" << argc << "\n";
    for (int i = 1; i < argc; ++i) out << "arg" << i << "=" << argv[i] << "\n";
    out << "device=" << device << "\n";
    out << "module=" << (module ? module : "(unset)") << "\n";
    out << "pid=" << getpid() << "\n";
    if (!out) return 2;
  }
  std::filesystem::rename(temporary, report);
  if (argc == 2 && std::string(argv[1]) == "hang")
    for (;;) pause();
  return 7;
}
