#include "viewer.h"

#include <cstring>

#include "dos.h"
#include "pc98_facts.h"
#include "pc98_services.h"
#include "show_mag_file.h"
#include "sjis.h"
#include "text_console.h"
#include "text_document.h"
#include "tone.h"

namespace {

// Up to four arguments after the program name are read.
constexpr int kMaxArgumentCount = 5;

// A DOS file name: eight characters, a dot and three.
constexpr size_t kLongestDosName = 12;

// Layout of the file select grid: from screen row 3, 22 names a column,
// 5 columns of 16 cells.
constexpr int16_t kSelectTopRow = 3;
constexpr int16_t kSelectRowsPerColumn = 22;
constexpr int16_t kSelectColumnsPerPage = 5;
constexpr int16_t kSelectColumnWidth = 16;

// Tones of the commands: half-toning, and the dimmed picture under text.
constexpr int16_t kFullTone = 100;
constexpr int16_t kHalfTone = 50;
constexpr int16_t kTextOverTone = 40;

// Text attribute codes: colour in bits 0-2, blink 100h.
constexpr uint16_t kAttributeBlinkingWhite = 0x10F;
constexpr uint16_t kAttributeYellow = 14;
constexpr uint16_t kAttributeWhite = 15;

constexpr int16_t kShowNext = 0;
constexpr int16_t kLeave = -1;

enum class KeyAction { kNothing, kNextFile, kPreviousFile, kLeave, kFileSelect, kHalfTone, kTextLayer, kDocument };

// The character code decides first; only a key with none of the known
// characters is looked up by its key code (so "8", 38h, is no INS).
KeyAction ActionOf(platform::KeyPress key) {
  switch (key.character) {
    case pc98::kCharReturn:
    case pc98::kCharSpace:
    case pc98::kCharTwo: return KeyAction::kNextFile;
    case pc98::kCharEight: return KeyAction::kPreviousFile;
    case pc98::kCharEsc: return KeyAction::kLeave;
    case pc98::kCharSlash: return KeyAction::kFileSelect;
    default: break;
  }
  switch (key.code) {
    case pc98::kKeyIns: return KeyAction::kHalfTone;
    case pc98::kKeyDel: return KeyAction::kTextLayer;
    case pc98::kKeyHomeClr: return KeyAction::kDocument;
    default: return KeyAction::kNothing;
  }
}

void PrintText(const char* text) { DosPrintf("%s", text); }

// Copies text into a fixed field, cut to fit and always terminated.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  size_t length = 0;
  for (; length < N - 1 && text[length] != '\0'; ++length) field[length] = text[length];
  field[length] = '\0';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The number after the V: blanks skipped, an optional sign, the digits up to
// the first other character; no digits give 0. The value is held at 1000 at
// most, which is out of range all the same, so a long row of digits cannot
// overflow into the accepted range.
int ParseTone(const char* text) {
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 1000) value = 1000;
  }
  return negative ? -value : value;
}

[[noreturn]] void FailWithUsage() {
  Viewer::PrintUsage();
  DosExit(1);
}

}  // namespace

// The state of one viewing cycle, made anew for every image.
struct Viewer::Cycle {
  char imagePath[kPathBytes] = {};
  char documentPath[kPathBytes] = {};
  TextDocument* document = nullptr;
  int16_t halfTone = 0;
  int16_t textHidden = 0;
};

Viewer::Viewer(int argumentCount, char* arguments[]) {
  if (argumentCount > kMaxArgumentCount) FailWithUsage();
  char* switches[kMaxArgumentCount] = {};
  char* names[kMaxArgumentCount] = {};
  const int switchCount = SplitArguments(argumentCount, arguments, switches, names);
  const int nameCount = argumentCount - 1 - switchCount;
  char pattern[kPathBytes];
  BuildPattern(nameCount > 0 ? names[0] : "*.MAG", pattern);
  for (int i = 0; i < switchCount; ++i) ApplySwitch(switches[i]);
  fileList = std::make_unique<FileList>(pattern, kSelectTopRow, kSelectRowsPerColumn, kSelectColumnsPerPage,
                                        kSelectColumnWidth);
  CopyField(currentName, fileList->SetPos(0));
  PrepareScreen();
}

Viewer::~Viewer() {
  fileList.reset();
  // A picture left at full tone by a watched run stays on the graphics
  // screen dimmed, so the DOS prompt reads over it.
  if (tone == kFullTone && fade == 0 && keyWait == 1) SetTone(kTextOverTone);
  SetWrapAdvance(1);
  TextDisplayStart();
  SetCursorType(1);
  PrintText("\x1b[>1l");  // the console shows its function-key line again
  if (keyWait == 1) ClearWindow();
}

void Viewer::PrintUsage() {
  static const char* const kUsage[] = {
      "usage      : ZEDEZO [/<switch>] [<filename[.MAG]>]\n",
      " switch    : K       = key wait cancel\n",
      " switch    : F       = fade in / fade out\n",
      " switch    : V<tone> = tone( 0 - 100 )\n",
      " switch    : H or ?  = put help message\n",
      "  key      :  INS    = half toning  on / off\n",
      "  key      :  DEL    = text display on / off \n",
  };
  for (const char* line : kUsage) PrintText(Sjis(line));
}

char Viewer::SwitchLetter(const char* argument) {
  if ((argument[0] != '/' && argument[0] != '-') || argument[1] == '\0') return 0;
  const char letter = argument[1];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

int Viewer::SplitArguments(int argumentCount, char* arguments[], char* switches[], char* names[]) {
  int switchCount = 0;
  int nameCount = 0;
  for (int i = 1; i < argumentCount; ++i) {
    if (SwitchLetter(arguments[i]) != 0) {
      switches[switchCount++] = arguments[i];
    } else {
      names[nameCount++] = arguments[i];
    }
  }
  return switchCount;
}

// The pattern keeps the drive and directory of the name given and defaults
// the rest to "*.MAG". A name too long for a DOS path is refused like any
// other command-line error, since cutting it would search somewhere else.
// So is a drive and directory that leave no room for an 8.3 name behind
// them: every image path and document path is built from them.
void Viewer::BuildPattern(const char* text, char (&pattern)[kPathBytes]) {
  if (std::strlen(text) > kPathBytes - 1) FailWithUsage();
  const PathParts parts = SplitPath(text);
  CopyField(drive, parts.drive);
  CopyField(directory, parts.directory);
  CopyField(baseName, parts.baseName[0] != '\0' ? parts.baseName : "*");
  CopyField(extension, parts.extension[0] != '\0' ? parts.extension : ".MAG");
  char location[kPathBytes];
  if (MergePath(location, kPathBytes, drive, directory, "", "") + kLongestDosName > kPathBytes - 1) {
    FailWithUsage();
  }
  MergePath(pattern, kPathBytes, drive, directory, baseName, extension);
}

void Viewer::ApplySwitch(const char* argument) {
  switch (SwitchLetter(argument)) {
    case 'K': keyWait = 0; break;
    case 'F': fade = 1; break;
    case 'V': {
      const int value = ParseTone(argument + 2);
      if (value < 0 || value > 100) FailWithUsage();
      tone = static_cast<int16_t>(value);
      break;
    }
    case 'H':
    case '?':
      PrintUsage();
      DosExit(0);
    default:
      DosPrintf(Sjis("'%s'は知らないスイッチです.\n"), argument);
      FailWithUsage();
  }
}

void Viewer::PrepareScreen() {
  PrintText("\x1b[>1h");  // the console hides its function-key line
  SetCursorType(0);
  SetWindow(1, 1, pc98::kTextColumns, pc98::kTextRows);
  // Output that reaches the right edge goes on in the same row, so a long
  // name line never scrolls the text over the picture.
  SetWrapAdvance(0);
}

void Viewer::Run() {
  while (ViewImage() != kLeave) {
  }
  exitStatus = 1;
}

int16_t Viewer::ViewImage() {
  const PathParts name = SplitPath(currentName);
  CopyField(baseName, name.baseName);
  CopyField(extension, name.extension);
  Cycle cycle;
  MergePath(cycle.imagePath, kPathBytes, drive, directory, baseName, extension);
  MergePath(cycle.documentPath, kPathBytes, drive, directory, baseName, ".DOC");
  TextDocument document(cycle.documentPath);
  cycle.document = &document;

  ApplyToneSetting();
  if (fade == 1) {
    GraphicsDisplayStop();  // drawn unseen, then faded in
  } else {
    GraphicsDisplayStart();  // seen while it is drawn
  }
  ClearWindow();
  ShowMagFile(cycle.imagePath);
  if (fade == 1) FadeIn();
  // The loader and the fade end at full brightness; the picture is to be
  // seen at the tone the user asked for.
  ApplyToneSetting();
  TextDisplayStart();

  const int16_t result = ServeKeys(cycle);
  if (fade == 1) FadeOut();
  return result;
}

void Viewer::ApplyToneSetting() {
  if (tone != kFullTone) SetTone(tone);
}

int16_t Viewer::ServeKeys(Cycle& cycle) {
  for (;;) {
    // Without key waits every image is followed at once by the next, as if
    // Return had been pressed.
    const platform::KeyPress key = keyWait == 1 ? GetKey() : platform::KeyPress{pc98::kCharReturn, pc98::kKeyReturn};
    switch (ActionOf(key)) {
      case KeyAction::kNextFile: return NextFile();
      case KeyAction::kPreviousFile: PreviousFile(); return kShowNext;
      case KeyAction::kLeave: return kLeave;
      case KeyAction::kFileSelect:
        if (FileSelectMode(cycle)) return kShowNext;
        break;
      case KeyAction::kHalfTone: ToggleHalfTone(cycle); break;
      case KeyAction::kTextLayer: ToggleTextLayer(cycle); break;
      case KeyAction::kDocument: DocumentViewer(cycle); break;
      case KeyAction::kNothing: break;
    }
  }
}

int16_t Viewer::NextFile() {
  const char* name = fileList->Next();
  if (name == nullptr) return kLeave;  // the last image was shown
  CopyField(currentName, name);
  return kShowNext;
}

void Viewer::PreviousFile() { CopyField(currentName, fileList->Prev()); }

void Viewer::ToggleHalfTone(Cycle& cycle) {
  // Half-toning ends at full brightness, not at the tone setting.
  SetTone(cycle.halfTone == 0 ? kHalfTone : kFullTone);
  cycle.halfTone = cycle.halfTone == 0 ? 1 : 0;
}

void Viewer::ToggleTextLayer(Cycle& cycle) {
  if (cycle.textHidden == 0) {
    TextDisplayStop();
  } else {
    TextDisplayStart();
  }
  cycle.textHidden = cycle.textHidden == 0 ? 1 : 0;
}

// Gives true when the user chose a name, which is then in currentName. The
// chosen image replaces the grid and the dimmed tone with its own cycle.
bool Viewer::FileSelectMode(Cycle& cycle) {
  CoverTextScreen();
  ClearWindow();
  SetTextAttr(kAttributeBlinkingWhite);
  MoveCursor(30, 1);  // the 22-character title centred on row 1
  ConsolePrintf("%s", Sjis("<< file select mode >>"));
  SetTextAttr(kAttributeYellow);
  MoveCursor(1, 1);  // Select takes the grid's left column from here
  const char* chosen = fileList->Select();
  if (chosen != nullptr) {
    CopyField(currentName, chosen);
  } else {
    UncoverTextScreen(cycle);
  }
  SetTextAttr(kAttributeWhite);
  return chosen != nullptr;
}

void Viewer::DocumentViewer(Cycle& cycle) {
  CoverTextScreen();
  ViewDocument(*cycle.document);
  UncoverTextScreen(cycle);
}

// Text over the picture: the text layer on, the picture dimmed, and rows 1
// to 24 kept for UncoverTextScreen.
void Viewer::CoverTextScreen() {
  TextDisplayStart();
  SetTone(kTextOverTone);
  SaveTextRect(1, 1, pc98::kTextColumns, pc98::kTextRows - 1, textSave);
}

// Rows 1 to 24 come back; row 25 is left blank by the clear. The text layer
// and the tone return to what the user had set for this image.
void Viewer::UncoverTextScreen(const Cycle& cycle) {
  ClearWindow();
  RestoreTextRect(1, 1, pc98::kTextColumns, pc98::kTextRows - 1, textSave);
  if (cycle.textHidden == 1) {
    TextDisplayStop();
  } else {
    TextDisplayStart();
  }
  SetTone(cycle.halfTone == 1 ? kHalfTone : tone);
}
