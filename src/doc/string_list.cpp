#include "string_list.h"

#include <cstring>

#include "dos.h"
#include "sjis.h"
#include "text_console.h"

namespace {

constexpr uint8_t kDosEndOfFile = 0x1A;

// Prints a message on standard output and ends the program with status 1.
[[noreturn]] void Fail(const char* message) {
  DosPrintf("%s", message);
  DosExit(1);
}

[[noreturn]] void FailAt(const char* format, int16_t position) {
  DosPrintf(format, position);
  DosExit(1);
}

// A node from the DOS heap, or nullptr when the heap has no room for one.
StringNode* AllocNode() { return static_cast<StringNode*>(DosAlloc(sizeof(StringNode))); }

// A copy of text in a heap block of exactly its length plus one, or nullptr
// when the heap has no room; a text of 65535 bytes or more never fits a DOS
// heap block.
char* AllocCopy(const char* text) {
  const size_t length = std::strlen(text);
  if (length >= UINT16_MAX) return nullptr;
  char* copy = static_cast<char*>(DosAlloc(static_cast<uint16_t>(length + 1)));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

StringList::StringList(const char* firstLine) {
  head = AllocNode();
  if (head == nullptr) Fail(Sjis("テキスト用メモリリストを作れませんでした.\n"));
  head->text = AllocCopy(firstLine);
  if (head->text == nullptr) Fail(Sjis("テキスト１行目の確保に失敗しました.\n"));
  head->next = nullptr;
  tail = head;
  count = 1;
}

StringList::~StringList() {
  StringNode* node = head;
  while (node != nullptr) {
    StringNode* next = node->next;
    DosFree(node->text);
    DosFree(node);
    node = next;
  }
}

StringNode* StringList::NodeAt(int16_t position) const {
  StringNode* node = head;
  for (int16_t step = 0; step < position; ++step) node = node->next;
  return node;
}

void StringList::Insert(const char* text, int16_t position) {
  if (position <= 0 || position > count) FailAt(Sjis("リスト文字列挿入エラー pos = %d\n"), position);
  // count is a signed 16-bit number: a full list has no room for another
  // node, just as when the heap is out of room.
  if (count == INT16_MAX) Fail(Sjis("文字列リストの確保に失敗しました.\n"));
  StringNode* before = position == count ? tail : NodeAt(static_cast<int16_t>(position - 1));
  StringNode* after = before->next;
  StringNode* node = AllocNode();
  if (node == nullptr) Fail(Sjis("文字列リストの確保に失敗しました.\n"));
  before->next = node;
  node->text = AllocCopy(text);
  if (node->text == nullptr) Fail(Sjis("文字列領域の確保に失敗しました.\n"));
  node->next = after;
  if (after == nullptr) tail = node;
  ++count;
}

void StringList::Append(const char* text) { Insert(text, count); }

void StringList::ShowPage(int16_t position, int16_t rows) const {
  const int firstRow = CursorRow();
  if (position < 0 || position >= count) FailAt(Sjis("リスト文字列表示エラー pos = %d\n"), position);
  const StringNode* node = NodeAt(position);
  for (int row = 0; row < rows; ++row) {
    MoveCursor(1, firstRow + row);
    ConsolePrintf("%s", node->text);
    if (node->next == nullptr) break;
    node = node->next;
  }
  // The DOS end-of-file mark shows as a glyph on this screen: when the line
  // the walk stopped at (printed or not) ends with one, a backspace and a
  // blank on standard output rub out the cell before the output position.
  const size_t length = std::strlen(node->text);
  if (length > 0 && static_cast<uint8_t>(node->text[length - 1]) == kDosEndOfFile) DosPrintf("%c ", 8);
}
