// Loads the message catalog before every other static object of the
// program, so that class records, images and settings made before main can
// take their texts from it.  Only programs that ask for it link this object
// (qv_append_resources in resources/CMakeLists.txt names its anchor to the
// linker); test programs load the catalog when they first use it.
#include "platform/resources/message_catalog.h"

extern "C" {
// Referred to by the linker option that brings this object into a program.
extern const int qv_catalog_startup_anchor;
const int qv_catalog_startup_anchor = 0;
}

namespace {

struct catalog_startup {
  catalog_startup() { initMessageCatalog(); }
};

// 101 is the earliest priority open to programs: it runs before every
// static object of default priority, in whatever order the objects link.
__attribute__((init_priority(101))) catalog_startup startup;

}  // namespace
