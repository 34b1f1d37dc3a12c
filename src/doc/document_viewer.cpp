#include <cstdint>

#include "pc98_services.h"
#include "text_console.h"
#include "text_document.h"

namespace {

// Blanks the window and prints the page from top. A document that exists
// but holds no text has line 0 only: its page stays empty, rather than
// asking ShowPage for a line that is not there.
void ShowPageFrom(const TextDocument& document, int top) {
  ClearWindow();
  if (top < document.Count()) document.ShowPage(static_cast<int16_t>(top), document.pageHeight);
}

// The largest top whose page is full; below 1 for a document shorter than
// a page.
int LastFullTop(const TextDocument& document) { return document.Count() - document.pageHeight; }

// Page moves keep one line of overlap: the last row of one page is the
// first of the next.
int PageForward(const TextDocument& document, int top) {
  top += document.pageHeight - 1;
  if (top > LastFullTop(document)) top = LastFullTop(document);
  if (top < 1) top = 1;
  return top;
}

int PageBack(const TextDocument& document, int top) {
  top -= document.pageHeight - 1;
  if (top < 1) top = 1;
  return top;
}

// Scrolls the window down one row and prints the line that comes into view
// on row 1. The line pushed off the page stays visible on row 25, below it.
void LineBack(const TextDocument& document, int& top) {
  if (top <= 1) return;
  --top;
  MoveCursor(1, 1);
  InsertLine();
  ConsolePrintf("%s", document.LineAt(static_cast<int16_t>(top)));
}

// Scrolls the window up one row and prints the line that comes into view
// on the last row of the page.
void LineForward(const TextDocument& document, int& top) {
  if (top >= LastFullTop(document)) return;
  ++top;
  MoveCursor(1, 1);
  DeleteLine();
  MoveCursor(1, document.pageHeight);
  ConsolePrintf("%s", document.LineAt(static_cast<int16_t>(top + document.pageHeight - 1)));
}

}  // namespace

void ViewDocument(TextDocument& document) {
  int top = 1;  // the line on row 1 of the window; line 0, the path, is never shown
  ShowPageFrom(document, top);
  bool leave = false;
  while (!leave) {
    const platform::KeyPress key = GetKey();
    leave = key.character == pc98::kCharReturn || key.character == pc98::kCharEsc || key.character == pc98::kCharSpace;
    switch (key.code) {
      case pc98::kKeyRollUp:
        top = PageForward(document, top);
        ShowPageFrom(document, top);
        break;
      case pc98::kKeyRollDown:
        top = PageBack(document, top);
        ShowPageFrom(document, top);
        break;
      case pc98::kKeyUp:
      case pc98::kKeyPad8:
        LineBack(document, top);
        break;
      case pc98::kKeyDown:
      case pc98::kKeyPad2:
        LineForward(document, top);
        break;
      case pc98::kKeyHomeClr:
        leave = true;
        break;
      default:
        break;
    }
  }
}
