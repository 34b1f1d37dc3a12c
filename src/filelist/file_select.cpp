// The file select mode: the names of the list in a grid of columns on the
// text screen, one page at a time, with a highlight moved by keys.
#include <cstdint>

#include "file_list.h"
#include "pc98_services.h"
#include "text_console.h"

namespace {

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
    if (key.character == pc98::kCharReturn || key.character == pc98::kCharSpace) {
      pos = static_cast<int16_t>(shownPage * perPage + cursor.entry);
      chosen = names[pos];
      break;
    }
    if (key.character == pc98::kCharEsc || key.character == pc98::kCharSlash) break;

    const int page = shownPage;
    const int entry = cursor.entry;
    const int first = page * perPage;  // index of the page's first name
    // A page turn to the left lands on the same row of the last column.
    const int lastColumn = (columnsPerPage - 1) * rows;
    // By key code: the keypad's 8, 2, 4 and 6 move, the main keyboard's digits
    // do not.
    switch (key.code) {
      case pc98::kKeyRollUp:
        if (first + perPage <= lastIndex) cursor = {page + 1, 0};
        break;
      case pc98::kKeyRollDown:
        if (page > 0) cursor = {page - 1, 0};
        break;
      case pc98::kKeyUp:
      case pc98::kKeyPad8:
        if (entry > 0) {
          cursor.entry = entry - 1;
        } else if (page > 0) {
          cursor = {page - 1, perPage - 1};
        }
        break;
      case pc98::kKeyDown:
      case pc98::kKeyPad2:
        if (first + entry + 1 <= lastIndex) {
          cursor.entry = entry + 1;
          if (cursor.entry == perPage) cursor = {page + 1, 0};
        }
        break;
      case pc98::kKeyLeft:
      case pc98::kKeyPad4:
        if (entry >= rows) {
          cursor.entry = entry - rows;
        } else if (page > 0) {
          cursor = {page - 1, entry + lastColumn};
        }
        break;
      case pc98::kKeyRight:
      case pc98::kKeyPad6:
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
