// A companion document and its viewer: the input's first byte says how many
// key pairs (character code, key code) stand at its end; the bytes before
// them are the .DOC file. The document is read and viewed with those keys,
// then ESC.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "test_host.h"
#include "text_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t keyPairs = data[0];
  if (keyPairs * 2 > size - 1) keyPairs = (size - 1) / 2;
  const uint8_t* text = data + 1;
  const size_t textSize = size - 1 - keyPairs * 2;
  const uint8_t* keys = text + textSize;

  const fuzzing::WorkFile file("FUZZ.DOC", text, textSize);
  fuzzing::FuzzMachine run;
  for (size_t i = 0; i < keyPairs; ++i) run.host.QueueKey(keys[2 * i], keys[2 * i + 1]);
  testing_host::StatusOf([&file] {
    TextDocument document(file.DosPath().c_str());
    ViewDocument(document);
  });
  return 0;
}
