#include <cstdint>

#include "pc98_services.h"
#include "text_console.h"
#include "text_document.h"

namespace {

// Character codes that leave the viewer.
constexpr uint8_t kCharReturn = 0x0D;
constexpr uint8_t kCharEsc = 0x1B;
constexpr uint8_t kCharSpace = 0x20;

// PC-98 key codes the viewer acts on.
constexpr uint8_t kKeyRollUp = 0x36;
constexpr uint8_t kKeyRollDown = 0x37;
constexpr uint8_t kKeyUp = 0x3A;
constexpr uint8_t kKeyDown = 0x3D;
constexpr uint8_t kKeyHomeClr = 0x3E;
constexpr uint8_t kKeyPad8 = 0x43;
constexpr uint8_t kKeyPad2 = 0x4B;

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
    leave = key.character == kCharReturn || key.character == kCharEsc || key.character == kCharSpace;
    switch (key.code) {
      case kKeyRollUp:
        top = PageForward(document, top);
        ShowPageFrom(document, top);
        break;
      case kKeyRollDown:
        top = PageBack(document, top);
        ShowPageFrom(document, top);
        break;
      case kKeyUp:
      case kKeyPad8:
        LineBack(document, top);
        break;
      case kKeyDown:
      case kKeyPad2:
        LineForward(document, top);
        break;
      case kKeyHomeClr:
        leave = true;
        break;
      default:
        break;
    }
  }
}
