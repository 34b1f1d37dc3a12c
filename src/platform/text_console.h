// The text console over the PC-9801 text screen: a window, an attribute and
// the output position (shared with DOS standard output), formatted output
// with Shift-JIS double-byte characters, line insert and delete, rectangle
// save and restore. Positions are 1-based and window-relative except in
// SetWindow and the rectangles, which take screen cells.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console_escapes.h"
#include "text_screen.h"

namespace platform {

class Machine;

// The console's state record, as GetTextInfo fills it.
struct TextInfo {
  uint8_t winLeft = 1, winTop = 1, winRight = 80, winBottom = 25;  // screen cells
  uint16_t attribute = 7;        // attribute code for later output
  uint16_t normalAttribute = 7;  // the system console's at start (white)
  uint8_t currentMode = 0;
  uint8_t screenHeight = 25;
  uint8_t screenWidth = 80;
  uint8_t curX = 1, curY = 1;  // output position, window-relative
};

class TextConsole {
 public:
  explicit TextConsole(Machine& machine);

  void SetWindow(int left, int top, int right, int bottom);
  void ClearWindow();
  void MoveCursor(int x, int y);
  int CursorRow() const;
  void SetTextAttr(uint16_t code);
  // Writes bytes inside the window in the current attribute (BEL, BS, TAB,
  // LF, CR act; every other byte, ESC included, shows as a character; a
  // right-edge wrap moves down wrapAdvance rows).
  void Write(const char* bytes, size_t length);
  void InsertLine();
  void DeleteLine();
  int SaveTextRect(int left, int top, int right, int bottom, void* buffer) const;
  int RestoreTextRect(int left, int top, int right, int bottom, const void* buffer);
  void GetTextInfo(TextInfo* info) const;
  void SetCursorType(int type);
  void SetWrapAdvance(int rows) { wrapAdvance_ = rows; }
  int WrapAdvance() const { return wrapAdvance_; }

  // DOS standard output as the system console shows it: the whole screen
  // (its console rows), wrap by one row, escape sequences acted on.
  void WriteStandardOutput(const char* bytes, size_t length);

 private:
  // A rectangle of screen cells, 0-based, edges included.
  struct Area {
    int left, top, right, bottom;
  };
  // How one output path places characters: inside which area, in which
  // attribute byte, and how many rows a wrap at the right edge moves down.
  struct Output {
    Area area;
    uint8_t attribute;
    int wrapRows;
  };

  Area WindowArea() const;
  // Defined here, so that the per-byte paths of standard output take them inline.
  Area ConsoleArea() const { return {0, 0, pc98::kTextColumns - 1, screen_.ConsoleRows() - 1}; }
  // The output position moved to the nearest cell of area: standard output
  // may have left it outside the window.
  void ClampPosition(const Area& area) {
    screen_.cursorColumn = std::clamp(screen_.cursorColumn, area.left, area.right);
    screen_.cursorRow = std::clamp(screen_.cursorRow, area.top, area.bottom);
  }
  void Feed(const Output& output, uint8_t byte, int* pendingLead);
  void PutGlyph(const Output& output, uint16_t word, int cells);
  void ActOnControlByte(const Output& output, uint8_t byte);
  void Wrap(const Output& output, int rows);
  void MoveDown(const Area& area, int rows);

  void PutCell(int column, int row, uint16_t word, uint8_t attribute);
  void BlankCells(int row, int left, int right);
  void CopyRow(int fromRow, int toRow, int left, int right);
  void ScrollUp(const Area& area);
  void MoveFullRowsUp(int top, int bottom);

  void WriteStandardOutputBytes(const char* bytes, size_t length);
  size_t PutPlainRun(const char* bytes, size_t length);
  void FeedStandardOutput(uint8_t byte);
  void TakeEscapeByte(uint8_t byte);
  void ActOnEscape(const std::string& sequence);
  bool ActOnControlSequence(const std::string& sequence);
  void SetFunctionKeyLine(bool shown);
  void SelectRendition(const int* parameters, int count);
  void EraseScreen(int mode);
  void EraseLine(int mode);
  void MoveTo(int column, int row);

  Machine& machine_;
  TextScreen& screen_;
  TextInfo info_;
  int wrapAdvance_ = 1;
  // Standard output's state carried between writes (DOS writes a byte at a
  // time): a Shift-JIS lead byte waiting for its second byte, an escape
  // sequence being collected, the attribute the escapes set, the position
  // ESC [s saved.
  int pendingStdoutLead_ = -1;
  text::ConsoleEscapeReader escape_;
  uint8_t consoleAttribute_;
  int savedColumn_ = 0;
  int savedRow_ = 0;
};

}  // namespace platform

// The console operations the program calls.
void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void MoveCursor(int x, int y);
int CursorRow();
void SetTextAttr(uint16_t code);
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InsertLine();
void DeleteLine();
int SaveTextRect(int left, int top, int right, int bottom, void* buffer);
int RestoreTextRect(int left, int top, int right, int bottom, const void* buffer);
void GetTextInfo(platform::TextInfo* info);
void SetCursorType(int type);
// wrapAdvance: rows by which console output moves down when it wraps at the
// right edge of the window (1 at start).
void SetWrapAdvance(int rows);
