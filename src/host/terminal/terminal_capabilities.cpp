/*
 * Builds the query string for a set of capabilities and parses what the terminal sends back into a
 * TerminalReplies. Both directions walk kQueries: QueriesFor joins the query strings of the wanted
 * rows, while ReadReplies cuts the bytes into framed replies and offers each to the rows' readers
 * until one claims it. No state is kept between calls, so a caller can parse a growing buffer
 * again from its start until deviceAttributes is set. A later round of queries is merged into the
 * earlier results by TakeFreshReplies.
 */
#include "terminal_capabilities.h"

#include <array>
#include <vector>

namespace host::terminal {
namespace {

using Kind = TerminalReply::Kind;

// Starts with one 0 and adds another at each semicolon, so an empty field counts as 0 and the
// result is never empty: "6;20;10" gives {6, 20, 10}, ";5" gives {0, 5}. Other characters are
// skipped.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

bool IsControlSequence(const TerminalReply& reply, char final) {
  return reply.kind == Kind::kControlSequence && reply.final == final;
}

// ESC _ G i=31;OK ESC \ answers the graphics query; an error names itself
// instead of OK.
bool ReadKittyGraphics(const TerminalReply& reply, TerminalReplies& replies) {
  // 31 is the image id the query in kQueries sends, so the two must change together. An error
  // reply is claimed as well, leaving kittyGraphics false.
  if (reply.kind != Kind::kApplicationString || !reply.body.starts_with("Gi=31")) return false;
  replies.kittyGraphics = reply.body.ends_with(";OK");
  return true;
}

// CSI 6 ; height ; width t.
bool ReadCellSize(const TerminalReply& reply, TerminalReplies& replies) {
  if (!IsControlSequence(reply, 't')) return false;
  const std::vector<int> numbers = Numbers(reply.body);
  // Other window reports end in t too; the leading 6 marks this one. Height comes first: "6;20;10"
  // is a cell 10 wide and 20 high.
  if (numbers.size() != 3 || numbers[0] != 6) return false;
  replies.cellHeight = numbers[1], replies.cellWidth = numbers[2];
  return true;
}

// CSI ? 2 ; 0 ; width ; height S: the graphics geometry, status 0 (success).
bool ReadSixelLimit(const TerminalReply& reply, TerminalReplies& replies) {
  if (!IsControlSequence(reply, 'S') || !reply.body.starts_with("?")) return false;
  const std::vector<int> numbers = Numbers(reply.body.substr(1));
  if (numbers.empty() || numbers[0] != 2) return false;
  // A refusal such as "?2;3;0" is still claimed but leaves both limits at 0, which SixelWidthLimit
  // and SixelHeightLimit replace with kAssumedSixelLimit.
  if (numbers.size() == 4 && numbers[1] == 0 && numbers[2] > 0 && numbers[3] > 0) {
    replies.sixelMaxWidth = numbers[2], replies.sixelMaxHeight = numbers[3];
  }
  return true;
}

// DCS > | name ST.
bool ReadTerminalName(const TerminalReply& reply, TerminalReplies& replies) {
  if (reply.kind != Kind::kDeviceControlString || !reply.body.starts_with(">|")) return false;
  // The body is a view into the caller's bytes; the string made here is a copy that outlives them.
  replies.terminalName = reply.body.substr(2);
  return true;
}

// The cursor report after a character written from column 1 of `row`: its
// column, 0 when the reply is not that report.
int ColumnReportedOnRow(const TerminalReply& reply, int row) {
  if (!IsControlSequence(reply, 'R')) return 0;
  const std::vector<int> numbers = Numbers(reply.body);
  // Two queries ask for a cursor report, and only the row tells their replies apart. 0 can stand
  // for "not this report" because terminal columns count from 1.
  return numbers.size() == 2 && numbers[0] == row ? numbers[1] : 0;
}

// The box-drawing line goes on row 2, not 1: a cursor report on row 1 reads
// like Shift+F3.
constexpr int kWidthRow = 2, kUtf8Row = 3;

bool ReadAmbiguousWidth(const TerminalReply& reply, TerminalReplies& replies) {
  const int column = ColumnReportedOnRow(reply, kWidthRow);
  if (column == 0) return false;
  // The line starts in column 1, so one cell leaves the cursor in column 2 and two cells leave it
  // in column 3.
  replies.ambiguousWide = column == 3;
  return true;
}

// é is C3 A9 in UTF-8, no C1 control in a terminal that reads Latin-1: one
// cell there means UTF-8, two means one cell a byte.
bool ReadUtf8Decoding(const TerminalReply& reply, TerminalReplies& replies) {
  const int column = ColumnReportedOnRow(reply, kUtf8Row);
  if (column == 0) return false;
  replies.decodesUtf8 = column == 2;
  return true;
}

// CSI ? class ; attributes c, 4 for sixels.
bool ReadDeviceAttributes(const TerminalReply& reply, TerminalReplies& replies) {
  if (!IsControlSequence(reply, 'c') || !reply.body.starts_with("?")) return false;
  replies.deviceAttributes = true;
  const std::vector<int> attributes = Numbers(reply.body.substr(1));
  // Starts at 1 because the first number is the class: "?62;4" means sixels, "?4" alone does not.
  for (size_t k = 1; k < attributes.size(); ++k) replies.sixel = replies.sixel || attributes[k] == 4;
  return true;
}

// The readers tell their replies apart by kind, final byte, leading fields or cursor row, so no
// two rows claim the same reply. A new row has to keep that true.
constexpr std::array kQueries{
    CapabilityQuery{Capability::kKittyGraphics, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", ReadKittyGraphics},
    CapabilityQuery{Capability::kCellSize, "\x1b[16t", ReadCellSize},
    CapabilityQuery{Capability::kSixelLimit, "\x1b[?2;1;0S", ReadSixelLimit},
    CapabilityQuery{Capability::kTerminalName, "\x1b[>0q", ReadTerminalName},
    CapabilityQuery{Capability::kAmbiguousWidth, "\x1b[2;1H\u2500\x1b[6n", ReadAmbiguousWidth},
    CapabilityQuery{Capability::kUtf8Decoding, "\x1b[3;1H\u00e9\x1b[6n", ReadUtf8Decoding},
    CapabilityQuery{Capability::kDeviceAttributes, "\x1b[c", ReadDeviceAttributes},
};

// A sequence that no row claims, such as an arrow key's, changes nothing.
void ReadReply(const TerminalReply& reply, TerminalReplies& replies) {
  for (const CapabilityQuery& row : kQueries) {
    if (row.read(reply, replies)) return;
  }
}

// Where the string that starts at `from` ends: the index of its ESC \, or
// npos when it has not come whole.
size_t StringEnd(std::string_view bytes, size_t from) { return bytes.find("\x1b\\", from); }

}  // namespace

std::string QueriesFor(CapabilitySet wanted) {
  std::string queries;
  for (const CapabilityQuery& row : kQueries) {
    // The device attributes are added whatever is wanted, so even an empty set yields a query
    // whose reply ends the round.
    if (Has(wanted | Capability::kDeviceAttributes, row.capability)) queries += row.query;
  }
  return queries;
}

TerminalReplies ReadReplies(std::string_view bytes) {
  TerminalReplies replies;
  // Written as i + 1 < size, since size() - 1 would wrap around on empty input.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    const char introducer = bytes[i + 1];
    if (introducer == '_' || introducer == 'P') {
      const size_t end = StringEnd(bytes, i + 2);
      // The string's end has not arrived; what follows its start cannot be told from its body, so
      // parsing stops until more bytes come.
      if (end == std::string_view::npos) break;
      const Kind kind = introducer == '_' ? Kind::kApplicationString : Kind::kDeviceControlString;
      ReadReply({kind, bytes.substr(i + 2, end - i - 2), 0}, replies);
      // Leaves i on the closing backslash, and the loop's own step moves past it.
      i = end + 1;
    } else if (introducer == '[') {
      // Bytes 0x20 to 0x3F, which include digits, semicolons and "?", belong to the body; the
      // first byte outside that range is the final one.
      size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F) ++j;
      if (j == bytes.size()) break;
      ReadReply({Kind::kControlSequence, bytes.substr(i + 2, j - i - 2), bytes[j]}, replies);
      i = j;
    }
  }
  return replies;
}

void TakeFreshReplies(TerminalReplies& replies, const TerminalReplies& fresh, CapabilitySet asked) {
  // An unanswered round holds only defaults, which would wipe out what is already known.
  if (!fresh.deviceAttributes) return;
  // An asked field is overwritten even when the fresh value is only the default; fields not asked
  // keep their old value.
  if (Has(asked, Capability::kKittyGraphics)) replies.kittyGraphics = fresh.kittyGraphics;
  if (Has(asked, Capability::kCellSize)) replies.cellWidth = fresh.cellWidth, replies.cellHeight = fresh.cellHeight;
  if (Has(asked, Capability::kSixelLimit)) {
    replies.sixelMaxWidth = fresh.sixelMaxWidth, replies.sixelMaxHeight = fresh.sixelMaxHeight;
  }
  if (Has(asked, Capability::kTerminalName)) replies.terminalName = fresh.terminalName;
  if (Has(asked, Capability::kAmbiguousWidth)) replies.ambiguousWide = fresh.ambiguousWide;
  if (Has(asked, Capability::kUtf8Decoding)) replies.decodesUtf8 = fresh.decodesUtf8;
  // Needs no test of asked, because QueriesFor puts the device attributes query in every round.
  replies.sixel = fresh.sixel;
}

bool KittyQueryWanted(const char* term, const char* tmux, const char* sty) {
  if (tmux != nullptr || sty != nullptr) return false;
  // A string_view must not be built from a null pointer, so an unset TERM becomes an empty name,
  // which matches neither prefix.
  const std::string_view name = term != nullptr ? term : "";
  return !name.starts_with("screen") && !name.starts_with("tmux");
}

int SixelWidthLimit(const TerminalReplies& replies) {
  return replies.sixelMaxWidth > 0 ? replies.sixelMaxWidth : kAssumedSixelLimit;
}

int SixelHeightLimit(const TerminalReplies& replies) {
  return replies.sixelMaxHeight > 0 ? replies.sixelMaxHeight : kAssumedSixelLimit;
}

}  // namespace host::terminal
