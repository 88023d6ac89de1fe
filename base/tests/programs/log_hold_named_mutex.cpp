// Takes the named mutex given as its argument, says "held" on standard output and keeps
// it until its standard input ends; then lets go and says "released".
#include <cstdio>
#include <string>

#include "base/Thread.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: log_hold_named_mutex NAME\n");
    return 2;
  }
  const std::string name = argv[1];
  {
    os::NamedMutexLock lock(std::u16string(name.begin(), name.end()));
    if (!lock.held()) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
  }
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}
