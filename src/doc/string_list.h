// A singly linked list of owned text lines; line 0 is given at construction
// and always stays first.
#pragma once

#include <cstdint>

struct StringNode {
  char* text;
  StringNode* next;
};

class StringList {
 public:
  explicit StringList(const char* firstLine);
  ~StringList();
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  int16_t Count() const { return count; }
  StringNode* NodeAt(int16_t position) const;
  const char* LineAt(int16_t position) const { return NodeAt(position)->text; }
  void Insert(const char* text, int16_t position);
  void Append(const char* text);
  // Prints rows lines from position into the text window, one a row, from
  // the cursor's row down.
  void ShowPage(int16_t position, int16_t rows) const;

 private:
  int16_t count;
  StringNode* head;
  StringNode* tail;  // the last node, so that Append needs no walk
};
