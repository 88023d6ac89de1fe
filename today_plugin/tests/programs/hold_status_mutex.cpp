// Holds the named mutex "BellwickToday" of the device as the clock program does while it
// writes the status file: writes a first next alarm (Gym) into the host file given, says
// "held", waits the given milliseconds, writes a second one (Dentist), then lets go.
// Arguments: the status file's host path, milliseconds.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "base/Thread.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  os::NamedMutexLock lock(u"BellwickToday");
  if (!lock.held()) return 1;
  std::ofstream(argv[1], std::ios::binary) << "<Status><Next name=\"Gym\" time=\"18:00\"/></Status>";
  std::cout << "held" << std::endl;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  std::ofstream(argv[1], std::ios::binary)
      << "<Status><Next name=\"Dentist\" time=\"09:30 14 March\"/><Unviewed quantity=\"0\"/></Status>";
  return 0;
}
