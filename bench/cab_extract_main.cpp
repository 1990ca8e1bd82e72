// Extracts one cab file into a folder through the library's extraction driver, as the
// self-updater does with every package: "cab_extract CAB DIR"; exits 0 when every member
// was extracted.
#include <cstdio>

#include "update/cab_extract.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cab_extract CAB DIR\n");
    return 2;
  }
  return ExtractCabToDir(argv[1], argv[2]) ? 0 : 1;
}
