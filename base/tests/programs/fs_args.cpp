// Writes the count of its arguments and then each argument on a line of its own to
// "\fs_args.txt" of the device named by BELLWICK_DEVICE. The file appears whole (written
// beside it, then renamed), so a test can wait for it.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  const char* device = std::getenv("BELLWICK_DEVICE");
  if (!device) return 1;
  std::filesystem::path target = std::filesystem::path(device) / "fs" / "fs_args.txt";
  std::filesystem::path partial = target;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << argc - 1 << "\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    if (!out) return 1;
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  return error ? 1 : 0;
}
