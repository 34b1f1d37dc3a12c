// The file select mode: the names of the list in a grid of columns on the
// text screen, one page at a time, with a highlight moved by keys.
#include <cstdint>

#include "file_list.h"
#include "pc98_services.h"
#include "text_console.h"

namespace {

// Character codes: Return and space choose, ESC and "/" cancel.
constexpr uint8_t kCharReturn = 0x0D;
constexpr uint8_t kCharSpace = 0x20;
constexpr uint8_t kCharEsc = 0x1B;
constexpr uint8_t kCharSlash = 0x2F;

// PC-98 key codes; only the keypad's 8, 2, 4 and 6 move, not the main
// keyboard's digits.
constexpr uint8_t kKeyRollUp = 0x36;
constexpr uint8_t kKeyRollDown = 0x37;
constexpr uint8_t kKeyUp = 0x3A;
constexpr uint8_t kKeyLeft = 0x3B;
constexpr uint8_t kKeyRight = 0x3C;
constexpr uint8_t kKeyDown = 0x3D;
constexpr uint8_t kKeyPad8 = 0x43;
constexpr uint8_t kKeyPad4 = 0x46;
constexpr uint8_t kKeyPad6 = 0x48;
constexpr uint8_t kKeyPad2 = 0x4B;

// Attribute flag of the highlighted name.
constexpr uint16_t kReverse = 0x200;

// Where the highlight is headed: the page to show and the entry on it.
struct GridCursor {
  int page;
  int entry;
};

}  // namespace

void FileList::DrawPage(int16_t page) {
  ClearWindow();
  const int perPage = rowsPerColumn * columnsPerPage;
  for (int entry = 0; entry < perPage; ++entry) {
    const int index = page * perPage + entry;
    if (index > lastIndex) break;
    MoveCursor(entry / rowsPerColumn * columnWidth + 1, entry % rowsPerColumn + 1);
    ConsolePrintf("  %s  ", names[index]);
  }
}

const char* FileList::Select() {
  platform::TextInfo entryInfo;
  GetTextInfo(&entryInfo);
  const uint16_t entryAttribute = entryInfo.attribute;
  // The grid's left edge is the output column at entry, as a screen column.
  const int left = entryInfo.winLeft + entryInfo.curX - 1;
  // One row taller than the grid: a name printed up to the right edge may
  // move the output position down a row, and that row is inside the window,
  // so the grid never scrolls.
  SetWindow(left, topRow, left + columnsPerPage * columnWidth - 1, topRow + rowsPerColumn);

  const int rows = rowsPerColumn;
  const int perPage = rows * columnsPerPage;
  // After Next has run past the last name pos is lastIndex + 1; the
  // highlight then starts on the last name.
  const int start = pos > lastIndex ? lastIndex : pos;
  GridCursor cursor{start / perPage, start % perPage};
  int shownPage = cursor.page;
  DrawPage(static_cast<int16_t>(shownPage));
  int highlighted = cursor.entry;

  // Prints one entry of the shown page in the given attribute, padded to
  // the whole column so that a highlight covers it.
  auto drawEntry = [&](int entry, uint16_t attribute) {
    SetTextAttr(attribute);
    MoveCursor(entry / rows * columnWidth + 1, entry % rows + 1);
    ConsolePrintf("  %-*s", columnWidth - 2, names[shownPage * perPage + entry]);
  };

  const char* chosen = nullptr;
  for (;;) {
    // A key that stays on the page redraws only the two cells that change.
    if (cursor.page != shownPage) {
      shownPage = cursor.page;
      DrawPage(static_cast<int16_t>(shownPage));
    } else {
      drawEntry(highlighted, entryAttribute);
    }
    drawEntry(cursor.entry, entryAttribute | kReverse);
    highlighted = cursor.entry;
    SetTextAttr(entryAttribute);

    const platform::KeyPress key = GetKey();
    if (key.character == kCharReturn || key.character == kCharSpace) {
      pos = static_cast<int16_t>(shownPage * perPage + cursor.entry);
      chosen = names[pos];
      break;
    }
    if (key.character == kCharEsc || key.character == kCharSlash) break;

    const int page = shownPage;
    const int entry = cursor.entry;
    const int first = page * perPage;  // index of the page's first name
    // A page turn to the left lands on the same row of the last column.
    const int lastColumn = (columnsPerPage - 1) * rows;
    switch (key.code) {
      case kKeyRollUp:
        if (first + perPage <= lastIndex) cursor = {page + 1, 0};
        break;
      case kKeyRollDown:
        if (page > 0) cursor = {page - 1, 0};
        break;
      case kKeyUp:
      case kKeyPad8:
        if (entry > 0) {
          cursor.entry = entry - 1;
        } else if (page > 0) {
          cursor = {page - 1, perPage - 1};
        }
        break;
      case kKeyDown:
      case kKeyPad2:
        if (first + entry + 1 <= lastIndex) {
          cursor.entry = entry + 1;
          if (cursor.entry == perPage) cursor = {page + 1, 0};
        }
        break;
      case kKeyLeft:
      case kKeyPad4:
        if (entry >= rows) {
          cursor.entry = entry - rows;
        } else if (page > 0) {
          cursor = {page - 1, entry + lastColumn};
        }
        break;
      case kKeyRight:
      case kKeyPad6:
        if (first + entry + rows <= lastIndex || first + perPage <= lastIndex) {
          cursor.entry = entry + rows;
          if (cursor.entry >= perPage) {
            // The same row of the first column, or the last name of a short
            // next page when that row holds none.
            const int nextFirst = first + perPage;
            cursor = {page + 1, entry - lastColumn};
            if (nextFirst + cursor.entry > lastIndex) cursor.entry = lastIndex - nextFirst;
          }
        }
        break;
      default:
        break;
    }
  }

  SetWindow(entryInfo.winLeft, entryInfo.winTop, entryInfo.winRight, entryInfo.winBottom);
  SetTextAttr(entryInfo.attribute);
  MoveCursor(entryInfo.curX, entryInfo.curY);
  return chosen;
}
