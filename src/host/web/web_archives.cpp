// The page reads no archives: libarchive and liblhasa have no WebAssembly
// build, so the web build leaves out the archive readers and the platform
// asks these instead. A dropped archive is an ordinary file on the page;
// disk images, read by the platform's own code, still open.
#include <memory>
#include <string>

#include "stored_tree.h"

namespace platform {

bool IsArchive(const std::string&) { return false; }

std::unique_ptr<StoredTree> OpenArchive(const std::string&, std::string* error) {
  *error = "archives are read by the native viewer, not on the web page";
  return nullptr;
}

}  // namespace platform
