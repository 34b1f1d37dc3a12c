#include "text_console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine.h"
#include "sjis.h"

namespace platform {

namespace {

constexpr uint8_t kBel = 0x07, kBs = 0x08, kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kEsc = 0x1B;
constexpr uint16_t kBlank = 0x20;
constexpr int kTabWidth = 8;

// Second byte of a Shift-JIS double-byte character: 40h-7Eh, 80h-FCh.
bool IsTrailByte(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Text VRAM word of a double-byte character: low byte the first JIS byte
// less 20h, high byte the second JIS byte.
uint16_t DoubleByteWord(uint8_t lead, uint8_t trail) {
  const uint16_t jis = sjis::ToJis(lead, trail);
  const uint8_t first = static_cast<uint8_t>((jis >> 8) - 0x20);
  const uint8_t second = static_cast<uint8_t>(jis & 0xFF);
  return static_cast<uint16_t>(first | (second << 8));
}

bool ActsAsControl(uint8_t byte) { return byte == kBel || byte == kBs || byte == kTab || byte == kLf || byte == kCr; }

// A byte standard output shows as one character cell with nothing pending:
// no control byte the console acts on, no ESC, no Shift-JIS lead byte.
std::array<bool, 256> PlainByteTable() {
  std::array<bool, 256> plain{};
  for (int byte = 0; byte < 256; ++byte) {
    const uint8_t b = static_cast<uint8_t>(byte);
    plain[byte] = !sjis::IsLeadByte(b) && !ActsAsControl(b) && b != kEsc;
  }
  return plain;
}
const std::array<bool, 256> kPlainByte = PlainByteTable();

// Blank character words, copied (a vectorised move) where cells are blanked.
constexpr std::array<uint16_t, pc98::kTextColumns> BlankRow() {
  std::array<uint16_t, pc98::kTextColumns> row{};
  row.fill(kBlank);
  return row;
}
constexpr std::array<uint16_t, pc98::kTextColumns> kBlankRow = BlankRow();

}  // namespace

TextConsole::TextConsole(Machine& machine)
    : machine_(machine), screen_(machine.text), consoleAttribute_(AttributeByteForCode(info_.normalAttribute)) {
  info_.winBottom = static_cast<uint8_t>(screen_.ConsoleRows());
  info_.screenHeight = info_.winBottom;
}

// ---- areas and the output position ----

TextConsole::Area TextConsole::WindowArea() const {
  return {info_.winLeft - 1, info_.winTop - 1, info_.winRight - 1, info_.winBottom - 1};
}

void TextConsole::MoveDown(const Area& area, int rows) {
  screen_.cursorRow += rows;
  while (screen_.cursorRow > area.bottom) {
    ScrollUp(area);
    --screen_.cursorRow;
  }
}

void TextConsole::Wrap(const Output& output, int rows) {
  screen_.cursorColumn = output.area.left;
  MoveDown(output.area, rows);
}

// ---- cells ----

void TextConsole::PutCell(int column, int row, uint16_t word, uint8_t attribute) {
  const int index = TextScreen::Index(column, row);
  screen_.characters[index] = word;
  screen_.attributes[index] = attribute;
}

void TextConsole::BlankCells(int row, int left, int right) {
  const int from = TextScreen::Index(left, row), count = right - left + 1;
  std::copy_n(kBlankRow.begin(), count, screen_.characters.begin() + from);
  std::fill_n(screen_.attributes.begin() + from, count, AttributeByteForCode(info_.normalAttribute));
}

void TextConsole::CopyRow(int fromRow, int toRow, int left, int right) {
  const int from = TextScreen::Index(left, fromRow), to = TextScreen::Index(left, toRow), count = right - left + 1;
  std::copy_n(screen_.characters.begin() + from, count, screen_.characters.begin() + to);
  std::copy_n(screen_.attributes.begin() + from, count, screen_.attributes.begin() + to);
}

void TextConsole::ScrollUp(const Area& area) {
  if (area.left == 0 && area.right == pc98::kTextColumns - 1) {
    // Rows as wide as the screen lie one after another: one move for all.
    MoveFullRowsUp(area.top, area.bottom);
  } else {
    for (int row = area.top; row < area.bottom; ++row) CopyRow(row + 1, row, area.left, area.right);
  }
  BlankCells(area.bottom, area.left, area.right);
}

void TextConsole::MoveFullRowsUp(int top, int bottom) {
  const int to = TextScreen::Index(0, top), from = TextScreen::Index(0, top + 1);
  const int count = (bottom - top) * pc98::kTextColumns;
  std::copy_n(screen_.characters.begin() + from, count, screen_.characters.begin() + to);
  std::copy_n(screen_.attributes.begin() + from, count, screen_.attributes.begin() + to);
}

// ---- characters ----

void TextConsole::PutGlyph(const Output& output, uint16_t word, int cells) {
  const Area& area = output.area;
  // A double-byte character never straddles the right edge; in a window one
  // column wide it can only show its left half.
  if (cells == 2 && area.right == area.left) cells = 1;
  if (cells == 2 && screen_.cursorColumn == area.right) Wrap(output, output.wrapRows);
  for (int i = 0; i < cells; ++i) PutCell(screen_.cursorColumn + i, screen_.cursorRow, word, output.attribute);
  screen_.cursorColumn += cells;
  if (screen_.cursorColumn > area.right) Wrap(output, output.wrapRows);
}

void TextConsole::ActOnControlByte(const Output& output, uint8_t byte) {
  const Area& area = output.area;
  switch (byte) {
    case kBel:
      machine_.Beep();
      break;
    case kBs:
      if (screen_.cursorColumn > area.left) --screen_.cursorColumn;
      break;
    case kTab: {
      const int stop = area.left + ((screen_.cursorColumn - area.left) / kTabWidth + 1) * kTabWidth;
      if (stop > area.right) {
        Wrap(output, output.wrapRows);
      } else {
        screen_.cursorColumn = stop;
      }
      break;
    }
    case kLf:
      MoveDown(area, 1);
      break;
    case kCr:
      screen_.cursorColumn = area.left;
      break;
    default:
      break;
  }
}

void TextConsole::Feed(const Output& output, uint8_t byte, int* pendingLead) {
  if (*pendingLead >= 0) {
    const uint8_t lead = static_cast<uint8_t>(*pendingLead);
    *pendingLead = -1;
    if (IsTrailByte(byte)) {
      PutGlyph(output, DoubleByteWord(lead, byte), 2);
      return;
    }
    // A lead byte without a second byte shows as the single byte it is.
    PutGlyph(output, lead, 1);
  }
  if (sjis::IsLeadByte(byte)) {
    *pendingLead = byte;
  } else if (ActsAsControl(byte)) {
    ActOnControlByte(output, byte);
  } else {
    PutGlyph(output, byte, 1);
  }
}

// ---- the window ----

void TextConsole::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > pc98::kTextColumns) return;
  if (top < 1 || top > bottom || bottom > screen_.ConsoleRows()) return;
  info_.winLeft = static_cast<uint8_t>(left);
  info_.winTop = static_cast<uint8_t>(top);
  info_.winRight = static_cast<uint8_t>(right);
  info_.winBottom = static_cast<uint8_t>(bottom);
  screen_.cursorColumn = left - 1;
  screen_.cursorRow = top - 1;
}

void TextConsole::ClearWindow() {
  const Area area = WindowArea();
  for (int row = area.top; row <= area.bottom; ++row) BlankCells(row, area.left, area.right);
  screen_.cursorColumn = area.left;
  screen_.cursorRow = area.top;
}

void TextConsole::MoveCursor(int x, int y) {
  const Area area = WindowArea();
  if (x < 1 || y < 1 || x > area.right - area.left + 1 || y > area.bottom - area.top + 1) return;
  screen_.cursorColumn = area.left + x - 1;
  screen_.cursorRow = area.top + y - 1;
}

int TextConsole::CursorRow() const {
  const Area area = WindowArea();
  return std::clamp(screen_.cursorRow, area.top, area.bottom) - area.top + 1;
}

void TextConsole::SetTextAttr(uint16_t code) { info_.attribute = code; }

void TextConsole::Write(const char* bytes, size_t length) {
  const Area area = WindowArea();
  const Output output{area, AttributeByteForCode(info_.attribute), std::max(0, wrapAdvance_)};
  ClampPosition(area);
  int pendingLead = -1;
  for (size_t i = 0; i < length; ++i) Feed(output, static_cast<uint8_t>(bytes[i]), &pendingLead);
  if (pendingLead >= 0) PutGlyph(output, static_cast<uint16_t>(pendingLead), 1);
}

void TextConsole::InsertLine() {
  const Area area = WindowArea();
  ClampPosition(area);
  for (int row = area.bottom; row > screen_.cursorRow; --row) CopyRow(row - 1, row, area.left, area.right);
  BlankCells(screen_.cursorRow, area.left, area.right);
}

void TextConsole::DeleteLine() {
  const Area area = WindowArea();
  ClampPosition(area);
  for (int row = screen_.cursorRow; row < area.bottom; ++row) CopyRow(row + 1, row, area.left, area.right);
  BlankCells(area.bottom, area.left, area.right);
}

namespace {

bool RectangleOnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && left <= right && right <= pc98::kTextColumns && top >= 1 && top <= bottom &&
         bottom <= pc98::kTextRows;
}

}  // namespace

// Each cell as 4 bytes, little-endian as the PC stores words: the character
// word, then the attribute byte widened to a word.
int TextConsole::SaveTextRect(int left, int top, int right, int bottom, void* buffer) const {
  if (!RectangleOnScreen(left, top, right, bottom)) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (int row = top - 1; row < bottom; ++row) {
    for (int column = left - 1; column < right; ++column) {
      const int index = TextScreen::Index(column, row);
      const uint16_t word = screen_.characters[index];
      *out++ = static_cast<uint8_t>(word & 0xFF);
      *out++ = static_cast<uint8_t>(word >> 8);
      *out++ = screen_.attributes[index];
      *out++ = 0;
    }
  }
  return 1;
}

int TextConsole::RestoreTextRect(int left, int top, int right, int bottom, const void* buffer) {
  if (!RectangleOnScreen(left, top, right, bottom)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  for (int row = top - 1; row < bottom; ++row) {
    for (int column = left - 1; column < right; ++column) {
      PutCell(column, row, static_cast<uint16_t>(in[0] | (in[1] << 8)), in[2]);
      in += 4;
    }
  }
  return 1;
}

void TextConsole::GetTextInfo(TextInfo* info) const {
  *info = info_;
  const Area area = WindowArea();
  info->screenHeight = static_cast<uint8_t>(screen_.ConsoleRows());
  info->screenWidth = pc98::kTextColumns;
  info->curX = static_cast<uint8_t>(std::clamp(screen_.cursorColumn, area.left, area.right) - area.left + 1);
  info->curY = static_cast<uint8_t>(CursorRow());
}

void TextConsole::SetCursorType(int type) {
  if (type == 0) {
    machine_.dos.WriteStandardOutput("\x1b[>5h", 5);
  } else if (type == 1) {
    machine_.dos.WriteStandardOutput("\x1b[>5l", 5);
  }
}

// ---- standard output ----

void TextConsole::WriteStandardOutput(const char* bytes, size_t length) {
  // DOS writes the comment a byte at a time, and most of its bytes are
  // plain ones or Shift-JIS pairs short of the row's end. Such a byte, with
  // no escape sequence pending and the position on the console's rows, does
  // what FeedStandardOutput would with no call made: a plain byte takes its
  // cell and moves the position one column on, a lead byte waits for its
  // second byte, and the second byte puts the character in two cells.
  if (length == 1 && !escape_.Reading()) {
    const uint8_t byte = static_cast<uint8_t>(bytes[0]);
    const int column = screen_.cursorColumn, row = screen_.cursorRow;
    const bool onTheRows = column >= 0 && row >= 0 && row < screen_.ConsoleRows();
    if (pendingStdoutLead_ < 0 && onTheRows && column < pc98::kTextColumns - 1) {
      if (kPlainByte[byte]) {
        const int index = TextScreen::Index(column, row);
        screen_.characters[index] = byte;
        screen_.attributes[index] = consoleAttribute_;
        screen_.cursorColumn = column + 1;
        return;
      }
      if (sjis::IsLeadByte(byte)) {
        pendingStdoutLead_ = byte;
        return;
      }
    } else if (pendingStdoutLead_ >= 0 && IsTrailByte(byte) && onTheRows && column < pc98::kTextColumns - 2) {
      const uint16_t word = DoubleByteWord(static_cast<uint8_t>(pendingStdoutLead_), byte);
      pendingStdoutLead_ = -1;
      const int index = TextScreen::Index(column, row);
      screen_.characters[index] = screen_.characters[index + 1] = word;
      screen_.attributes[index] = screen_.attributes[index + 1] = consoleAttribute_;
      screen_.cursorColumn = column + 2;
      return;
    }
  }
  WriteStandardOutputBytes(bytes, length);
}

[[gnu::noinline]] void TextConsole::WriteStandardOutputBytes(const char* bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    if (!escape_.Reading() && pendingStdoutLead_ < 0) i += PutPlainRun(bytes + i, length - i);
    if (i < length) FeedStandardOutput(static_cast<uint8_t>(bytes[i++]));
  }
}

// The bytes up to the first one that is not plain, each as one cell in the
// console's attribute, wrapping by one row at the right edge: what
// FeedStandardOutput does for each of them, without its per-byte set-up.
// The position lives in locals while the cells are written (a cell store
// could otherwise be taken to change it). Gives how many bytes it placed.
size_t TextConsole::PutPlainRun(const char* bytes, size_t length) {
  const Area area = ConsoleArea();
  ClampPosition(area);
  uint16_t* const characters = screen_.characters.data();
  uint8_t* const attributes = screen_.attributes.data();
  const uint8_t attribute = consoleAttribute_;
  int column = screen_.cursorColumn, row = screen_.cursorRow;
  size_t placed = 0;
  for (; placed < length; ++placed) {
    const uint8_t byte = static_cast<uint8_t>(bytes[placed]);
    if (!kPlainByte[byte]) break;
    const int index = TextScreen::Index(column, row);
    characters[index] = byte;
    attributes[index] = attribute;
    if (++column > area.right) {
      column = area.left;
      screen_.cursorRow = row;
      MoveDown(area, 1);
      row = screen_.cursorRow;
    }
  }
  screen_.cursorColumn = column;
  screen_.cursorRow = row;
  return placed;
}

void TextConsole::FeedStandardOutput(uint8_t byte) {
  if (escape_.Reading()) {
    TakeEscapeByte(byte);
    return;
  }
  const Output output{ConsoleArea(), consoleAttribute_, 1};
  ClampPosition(output.area);
  if (byte == kEsc) {
    if (pendingStdoutLead_ >= 0) {
      PutGlyph(output, static_cast<uint16_t>(pendingStdoutLead_), 1);
      pendingStdoutLead_ = -1;
    }
    escape_.Start();
    return;
  }
  Feed(output, byte, &pendingStdoutLead_);
}

// A byte after an ESC. Well-formed sequences that the console does not know
// are swallowed, as are those too long to be any it knows; when a byte
// starts none or breaks one off, what was collected is dropped and the byte
// goes out as usual.
void TextConsole::TakeEscapeByte(uint8_t byte) {
  switch (escape_.Take(byte)) {
    case text::ConsoleEscapeReader::Step::kGoesOn:
      return;
    case text::ConsoleEscapeReader::Step::kEnded:
      if (!escape_.Overlong()) {
        // A copy: acting on it may write standard output again.
        const std::string sequence = escape_.Sequence();
        ActOnEscape(sequence);
      }
      return;
    case text::ConsoleEscapeReader::Step::kBroken:
      FeedStandardOutput(byte);
      return;
  }
}

void TextConsole::ActOnEscape(const std::string& sequence) {
  ClampPosition(ConsoleArea());
  bool acted = false;
  if (sequence == "*") {
    EraseScreen(2);
    acted = true;
  } else if (sequence[0] == '=') {
    MoveTo(static_cast<uint8_t>(sequence[2]) - 0x20, static_cast<uint8_t>(sequence[1]) - 0x20);
    acted = true;
  } else {
    acted = ActOnControlSequence(sequence);
  }
  if (acted && machine_.trace.On()) {
    machine_.trace.Emit(machine_.Now(), "console", Trace::TextField("seq", sequence));
  }
}

bool TextConsole::ActOnControlSequence(const std::string& sequence) {
  if (sequence == "[>1h" || sequence == "[>1l") {
    SetFunctionKeyLine(sequence.back() == 'l');
    return true;
  }
  if (sequence == "[>5h" || sequence == "[>5l") {
    screen_.cursorShown = sequence.back() == 'l';
    return true;
  }
  // The rest take decimal parameters only: "[" digits and ";" then the final byte.
  constexpr int kMaxParameters = 16;
  int parameters[kMaxParameters] = {};
  int count = 0;
  bool given = false;
  for (size_t i = 1; i + 1 < sequence.size(); ++i) {
    const char c = sequence[i];
    if (c >= '0' && c <= '9') {
      if (count == kMaxParameters) return false;
      parameters[count] = std::min(parameters[count] * 10 + (c - '0'), 9999);
      given = true;
    } else if (c == ';') {
      if (++count == kMaxParameters) return false;
      given = true;
    } else {
      return false;
    }
  }
  if (given) ++count;
  const int first = count > 0 ? parameters[0] : 0;
  const int steps = std::max(1, first);
  const int column = screen_.cursorColumn, row = screen_.cursorRow;
  switch (sequence.back()) {
    case 'A': MoveTo(column, row - steps); return true;
    case 'B': MoveTo(column, row + steps); return true;
    case 'C': MoveTo(column + steps, row); return true;
    case 'D': MoveTo(column - steps, row); return true;
    case 'H':
    case 'f':
      MoveTo(count > 1 ? std::max(1, parameters[1]) - 1 : 0, std::max(1, first) - 1);
      return true;
    case 'J': EraseScreen(first); return true;
    case 'K': EraseLine(first); return true;
    case 'm': SelectRendition(parameters, count); return true;
    case 's':
      savedColumn_ = column;
      savedRow_ = row;
      return true;
    case 'u': MoveTo(savedColumn_, savedRow_); return true;
    default: return false;
  }
}

void TextConsole::MoveTo(int column, int row) {
  const Area area = ConsoleArea();
  screen_.cursorColumn = std::clamp(column, area.left, area.right);
  screen_.cursorRow = std::clamp(row, area.top, area.bottom);
}

void TextConsole::SetFunctionKeyLine(bool shown) {
  if (shown == screen_.functionKeyLineShown) return;
  if (shown) {
    // Row 25 goes back to the key labels: what stands there moves up a row,
    // as the console scrolls to keep its output position on its rows.
    if (screen_.cursorRow >= pc98::kTextRows - 1) {
      ScrollUp({0, 0, pc98::kTextColumns - 1, pc98::kTextRows - 1});
      screen_.cursorRow = pc98::kTextRows - 2;
    }
    screen_.functionKeyLineShown = true;
    const uint8_t rows = static_cast<uint8_t>(screen_.ConsoleRows());
    info_.winBottom = std::min(info_.winBottom, rows);
    info_.winTop = std::min(info_.winTop, rows);
  } else {
    screen_.functionKeyLineShown = false;
    BlankCells(pc98::kTextRows - 1, 0, pc98::kTextColumns - 1);
  }
}

// ESC [ ... m: 0 normal, 1 highlight (the attribute byte has no bold, so it
// changes nothing), 4 underline, 5 blink, 7 reverse, 8 secret, 30-37 the
// colours in ANSI order (bit 0 red, bit 1 green, bit 2 blue).
void TextConsole::SelectRendition(const int* parameters, int count) {
  const uint8_t normal = AttributeByteForCode(info_.normalAttribute);
  if (count == 0) consoleAttribute_ = normal;
  for (int i = 0; i < count; ++i) {
    const int p = parameters[i];
    TextAttribute attribute{consoleAttribute_};
    if (p == 0) {
      attribute.value = normal;
    } else if (p == 4) {
      attribute.value |= 0x08;
    } else if (p == 5) {
      attribute.value |= 0x02;
    } else if (p == 7) {
      attribute.value |= 0x04;
    } else if (p == 8) {
      attribute.value &= static_cast<uint8_t>(~0x01);
    } else if (p >= 30 && p <= 37) {
      const int ansi = p - 30;
      const int blue = (ansi >> 2) & 1, red = ansi & 1, green = (ansi >> 1) & 1;
      attribute.value = static_cast<uint8_t>((attribute.value & 0x1F) | (blue << 5) | (red << 6) | (green << 7));
    }
    consoleAttribute_ = attribute.value;
  }
}

// ESC [ J and ESC [ K: 0 from the position to the end, 1 from the start to
// the position, 2 all; ESC [ 2 J also homes the position.
void TextConsole::EraseScreen(int mode) {
  const Area area = ConsoleArea();
  const int column = screen_.cursorColumn, row = screen_.cursorRow;
  if (mode == 0) {
    BlankCells(row, column, area.right);
    for (int r = row + 1; r <= area.bottom; ++r) BlankCells(r, area.left, area.right);
  } else if (mode == 1) {
    for (int r = area.top; r < row; ++r) BlankCells(r, area.left, area.right);
    BlankCells(row, area.left, column);
  } else if (mode == 2) {
    for (int r = area.top; r <= area.bottom; ++r) BlankCells(r, area.left, area.right);
    screen_.cursorColumn = area.left;
    screen_.cursorRow = area.top;
  }
}

void TextConsole::EraseLine(int mode) {
  const Area area = ConsoleArea();
  const int column = screen_.cursorColumn, row = screen_.cursorRow;
  if (mode == 0) BlankCells(row, column, area.right);
  if (mode == 1) BlankCells(row, area.left, column);
  if (mode == 2) BlankCells(row, area.left, area.right);
}

}  // namespace platform

// ---- the program's console operations ----

using platform::TheMachine;

void SetWindow(int left, int top, int right, int bottom) { TheMachine().console.SetWindow(left, top, right, bottom); }
void ClearWindow() { TheMachine().console.ClearWindow(); }
void MoveCursor(int x, int y) { TheMachine().console.MoveCursor(x, y); }
int CursorRow() { return TheMachine().console.CursorRow(); }
void SetTextAttr(uint16_t code) { TheMachine().console.SetTextAttr(code); }

int ConsolePrintf(const char* format, ...) {
  char small[256];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return length;
  }
  if (static_cast<size_t>(length) < sizeof small) {
    TheMachine().console.Write(small, static_cast<size_t>(length));
  } else {
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    TheMachine().console.Write(large.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return length;
}

void InsertLine() { TheMachine().console.InsertLine(); }
void DeleteLine() { TheMachine().console.DeleteLine(); }
int SaveTextRect(int left, int top, int right, int bottom, void* buffer) {
  return TheMachine().console.SaveTextRect(left, top, right, bottom, buffer);
}
int RestoreTextRect(int left, int top, int right, int bottom, const void* buffer) {
  return TheMachine().console.RestoreTextRect(left, top, right, bottom, buffer);
}
void GetTextInfo(platform::TextInfo* info) { TheMachine().console.GetTextInfo(info); }
void SetCursorType(int type) { TheMachine().console.SetCursorType(type); }
void SetWrapAdvance(int rows) { TheMachine().console.SetWrapAdvance(rows); }
