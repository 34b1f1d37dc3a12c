// A companion ".DOC" text: line 0 is the document's path, the further lines
// are its text in pieces of at most 80 bytes.
#pragma once

#include <cstdint>

#include "string_list.h"

class TextDocument : public StringList {
 public:
  explicit TextDocument(const char* path);

  int16_t pageHeight;
};

// Shows the document a page at a time and scrolls it by keys until the user
// leaves.
void ViewDocument(TextDocument& document);
