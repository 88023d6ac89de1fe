// Saves one document over and over from another process: xml_save_loop PATH COUNT ALARMS saves
// a list of ALARMS alarms to the device path COUNT times (0: until killed), prints "saving" once
// the first save is done, and at the end "failed N", the number of saves that returned false.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Xml.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: xml_save_loop PATH COUNT ALARMS\n");
    return 2;
  }
  const std::string narrow = argv[1];
  const std::u16string path(narrow.begin(), narrow.end());
  const long count = std::strtol(argv[2], nullptr, 10);
  const long alarms = std::strtol(argv[3], nullptr, 10);
  os::XmlNode document = os::XmlDocument::create();
  os::XmlNode root = document.add_child(u"Alarms");
  for (long i = 0; i < alarms; ++i) root.add_child(u"Alarm").set_attribute(u"subject", u"Dentist at half past nine");
  long failed = 0;
  for (long i = 0; count == 0 || i < count; ++i) {
    if (!os::XmlDocument::save(document, path)) ++failed;
    if (i == 0) {
      std::printf("saving\n");
      std::fflush(stdout);
    }
  }
  std::printf("failed %ld\n", failed);
  return 0;
}
