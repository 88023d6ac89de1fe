// bellwick-art SET FOLDER: draws the art of one of our skins as PNG files.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/art/ArtSets.h"

namespace {

void print_usage() {
  std::printf("usage: bellwick-art SET FOLDER\n"
              "Draws every picture of the art set as FOLDER/NAME.png and FOLDER/NAME@2x.png\n"
              "(a clock skin's set only at 1x).\n"
              "Sets:");
  // Set names are string views that need not end in a null, so they are printed with an explicit
  // length.
  for (const art::ArtSet& set : art::art_sets()) std::printf(" %.*s", static_cast<int>(set.name.size()), set.name.data());
  std::printf("\n");
}

}  // namespace

// Exits with 0 for help or success, 2 for a bad command line or an unknown set, and 1 when writing
// fails.
int main(int argc, char** argv) {
  // Help is given only when the flag is the sole argument; anything else goes on to the count
  // check.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    print_usage();
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "bellwick-art: expected SET FOLDER (see bellwick-art --help)\n");
    return 2;
  }
  const art::ArtSet* set = art::find_art_set(argv[1]);
  if (!set) {
    std::fprintf(stderr, "bellwick-art: no art set named '%s'\n", argv[1]);
    return 2;
  }
  std::string error;
  if (!art::write_art_set(*set, argv[2], error)) {
    std::fprintf(stderr, "bellwick-art: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
