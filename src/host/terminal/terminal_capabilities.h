// What the terminal can show, from its replies to queries. The queries are
// a table: each row sends its query, knows its reply (an APC string, a DCS
// string or a control sequence) and sets what the reply tells. The primary
// device attributes query (CSI c), which every terminal answers and answers
// last, ends every round of queries.
#pragma once

#include <string>
#include <string_view>

namespace host::terminal {

// What a query asks; a picture protocol names those it needs.
enum class Capability : unsigned {
  kKittyGraphics = 1u << 0,   // a kitty graphics query answered OK
  kCellSize = 1u << 1,        // CSI 16 t: a cell's pixels
  kSixelLimit = 1u << 2,      // XTSMGRAPHICS: the largest sixel image
  kTerminalName = 1u << 3,    // XTVERSION: the terminal's name and version
  kAmbiguousWidth = 1u << 4,  // how wide a box-drawing line is drawn
  kUtf8Decoding = 1u << 5,    // whether an é moves the cursor one cell
  // CSI c: whether it draws sixels; asked in every round, last, as every
  // terminal answers it and answers in order.
  kDeviceAttributes = 1u << 6,
};
using CapabilitySet = unsigned;
constexpr CapabilitySet operator|(Capability a, Capability b) {
  return static_cast<CapabilitySet>(a) | static_cast<CapabilitySet>(b);
}
constexpr CapabilitySet operator|(CapabilitySet a, Capability b) { return a | static_cast<CapabilitySet>(b); }
constexpr bool Has(CapabilitySet set, Capability capability) {
  return (set & static_cast<CapabilitySet>(capability)) != 0;
}

// xterm's own limit, taken when the terminal does not tell its own: it
// draws nothing at all of a larger image.
inline constexpr int kAssumedSixelLimit = 1000;

struct TerminalReplies {
  bool kittyGraphics = false;     // the graphics query answered OK
  bool sixel = false;             // the device attributes list 4
  bool deviceAttributes = false;  // their reply has come: nothing more will
  int cellWidth = 0, cellHeight = 0;  // pixels, 0 when not told
  int sixelMaxWidth = 0, sixelMaxHeight = 0;  // the largest sixel image; 0 when not told
  // East Asian ambiguous characters take two cells (the box-drawing line
  // moved the cursor by two); false when not told.
  bool ambiguousWide = false;
  // The terminal decodes UTF-8: the é moved the cursor by one cell, or the
  // locale says so.
  bool decodesUtf8 = false;
  // XTVERSION's answer, "XTerm(379)", "kitty(0.26.5)"; empty when not told.
  std::string terminalName;
};

// A reply as the terminal sends it: a control sequence (ESC [ parameters
// final) or a string (ESC _ or ESC P, body, ESC \).
struct TerminalReply {
  enum class Kind { kControlSequence, kApplicationString, kDeviceControlString };
  Kind kind = Kind::kControlSequence;
  std::string_view body;  // the parameters, or the string between its ends
  char final = 0;         // the control sequence's final byte
};

// A row of the query table, which lists the queries in the order they go
// out: those that move the cursor and write a character last, the device
// attributes at the end.
struct CapabilityQuery {
  Capability capability;
  std::string_view query;  // UTF-8: the front-end writes it in the terminal's charset
  // Reads the reply into replies when it answers this query; false when
  // the reply is another's.
  bool (*read)(const TerminalReply& reply, TerminalReplies& replies);
};

// The queries of the wanted capabilities, in the table's order, and the
// device attributes query that ends them.
std::string QueriesFor(CapabilitySet wanted);

// Reads the replies found in bytes (which may hold typed keys too).
TerminalReplies ReadReplies(std::string_view bytes);

// Takes into replies what fresh (the replies to another round of queries)
// tells of the asked capabilities; nothing when that round was not
// answered.
void TakeFreshReplies(TerminalReplies& replies, const TerminalReplies& fresh, CapabilitySet asked);

// Whether to ask for kitty graphics in the terminal that TERM, TMUX and STY
// (each null when unset) describe: not inside tmux or GNU screen, which take
// the query's APC string for the window title and pass no kitty images on.
bool KittyQueryWanted(const char* term, const char* tmux, const char* sty);

// The largest sixel image to send: what the terminal told, else
// kAssumedSixelLimit each way.
int SixelWidthLimit(const TerminalReplies& replies);
int SixelHeightLimit(const TerminalReplies& replies);

}  // namespace host::terminal
