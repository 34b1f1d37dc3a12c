// The escape sequences of the PC-98 console's standard output, read a byte
// at a time: ESC [ parameters intermediates final (a control sequence),
// ESC = row column (the cursor to a row and a column, each plus 20h) and
// ESC * (clear the screen). The console acts on them and the transcript
// leaves them out; both read them here, so they agree on where each one
// ends and on what breaks one off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

class ConsoleEscapeReader {
 public:
  // Of a longer control sequence only the first bytes are kept: no sequence
  // the console knows is this long, and it swallows such a one whole.
  static constexpr size_t kLongest = 32;

  enum class Step {
    kGoesOn,  // the byte belongs to the sequence, which has not ended yet
    kEnded,   // the byte ended the sequence: Sequence() holds it
    kBroken,  // the byte starts no sequence, or breaks off the one being
              // read: Sequence() holds what came before it, and the byte is
              // to be taken as if no ESC had come
  };

  // An ESC came: a sequence starts.
  void Start();
  // Reading a sequence, from its ESC to the byte that ends or breaks it.
  bool Reading() const { return reading_; }
  // The next byte after the ESC.
  Step Take(uint8_t byte);
  // The stream ended within a sequence: Sequence() holds what was read.
  void Stop() { reading_ = false; }

  // The sequence after its ESC ("[>1h", "=!!", "*"), or what of it was
  // read: at most kLongest bytes of parameters and intermediates.
  const std::string& Sequence() const { return sequence_; }
  // The sequence had more parameters and intermediates than were kept.
  bool Overlong() const { return overlong_; }

 private:
  Step TakeFirst(uint8_t byte);
  Step TakeControlSequence(uint8_t byte);

  bool reading_ = false;
  bool overlong_ = false;
  std::string sequence_;
};

}  // namespace text
