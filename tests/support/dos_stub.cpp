#include "dos_stub.h"

#include <string>

namespace dos_stub {

namespace {

void Put16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutText(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// A level 0 header of a member named name holding packed bytes, its
// checksum right unless told otherwise.
Bytes Level0Header(const std::string& name, uint32_t packed, bool rightChecksum) {
  Bytes header(2);
  PutText(&header, "-lh5-");
  Put16(&header, packed & 0xFFFF);
  Put16(&header, packed >> 16);
  Put16(&header, 100);  // the original size
  Put16(&header, 0);
  Put16(&header, 0);  // time and date
  Put16(&header, 0);
  header.push_back(0x20);  // attribute
  header.push_back(0);     // level
  header.push_back(static_cast<uint8_t>(name.size()));
  PutText(&header, name);
  Put16(&header, 0);  // CRC of the data
  header[0] = static_cast<uint8_t>(header.size() - 2);
  uint8_t sum = 0;
  for (size_t i = 2; i < header.size(); ++i) sum = static_cast<uint8_t>(sum + header[i]);
  header[1] = static_cast<uint8_t>(rightChecksum ? sum : sum + 1);
  return header;
}

}  // namespace

Bytes Program() {
  Bytes program{'M', 'Z'};
  Put16(&program, 0);  // bytes of the last page: set below
  Put16(&program, 0);  // pages: set below
  Put16(&program, 0);  // relocations
  Put16(&program, 2);  // the header's paragraphs: 32 bytes
  for (int field = 0; field < 9; ++field) Put16(&program, 0);  // memory, stack, entry, relocation table
  program.resize(32);
  // mov ah, 4Ch; int 21h: the code ends the program at once.
  program.insert(program.end(), {0xB4, 0x4C, 0xCD, 0x21});
  PutText(&program, "LHA's SFX\r\n$-lh0--lh1--lh5-");
  const Bytes table = Level0Header("EXTRACT.ME", 4, true);  // the extractor's own template
  program.insert(program.end(), table.begin(), table.end());
  const size_t size = program.size();
  program[2] = static_cast<uint8_t>(size % 512);
  program[4] = static_cast<uint8_t>((size + 511) / 512);
  return program;
}

Bytes SelfExtracting(const Bytes& archive, const Bytes& gap) {
  Bytes file = Program();
  file.insert(file.end(), gap.begin(), gap.end());
  file.insert(file.end(), archive.begin(), archive.end());
  return file;
}

Bytes BadChecksumHeader() { return Level0Header("FALSE.MAG", 0, false); }

Bytes HeaderPastTheEnd() { return Level0Header("FALSE.MAG", 0x7FFFFFF0, true); }

Bytes LoneLevel2Header() {
  Bytes header;
  Put16(&header, 26);  // the whole header's length: no extended headers
  PutText(&header, "-lh5-");
  for (int i = 0; i < 4; ++i) Put16(&header, 0);  // packed and original size
  for (int i = 0; i < 2; ++i) Put16(&header, 0);  // time
  header.push_back(0x20);
  header.push_back(2);  // level
  Put16(&header, 0);    // CRC
  header.push_back('M');  // the OS
  Put16(&header, 0);      // no extended headers
  PutText(&header, "not a member");
  return header;
}

}  // namespace dos_stub
