// A small program for the resource tests: it loads its message catalog at
// start-up as the real program does, then prints what its arguments ask:
//   text <id>          the catalog text of that id, as UTF-8, on one line
//   resource <name>    the size of the resource read through the store
//                      ("missing" when there is none)
#include "platform/resources/message_catalog.h"
#include "platform/resources/resource_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "text") == 0) {
      std::string utf8;
      catalogString(static_cast<FXuint>(std::strtoul(argv[i + 1], nullptr, 10))).toUTF8String(utf8);
      std::printf("%s\n", utf8.c_str());
    } else if (std::strcmp(argv[i], "resource") == 0) {
      FXuint size = 0;
      unsigned char* data = readResource(argv[i + 1], &size);
      if (data)
        std::printf("%u\n", size);
      else
        std::printf("missing\n");
      delete[] data;
    } else {
      std::fprintf(stderr, "unknown request %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
