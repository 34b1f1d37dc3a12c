// The viewer in-process: the command line's pieces, the viewing cycle and its
// key commands, seen through the hardware trace and the text screen.
#include "viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sjis.h"
#include "viewer_run.h"

namespace {

using namespace viewer_run;

// Joining lists into one string lets a failed comparison print both sequences on a line. An empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

TEST(SwitchLetterTest, SwitchesAndNames) {
  struct Case {
    const char* argument;
    char want;
  };
  // A switch needs / or - as its first character and another character after it; that one comes
  // back in upper case and the rest is ignored. A slash further on, as in A:/X, does not count,
  // and 0 means the argument is a name.
  const Case cases[] = {
      {"/k", 'K'}, {"-K", 'K'}, {"/Kxyz", 'K'}, {"/v50%", 'V'}, {"-?", '?'}, {"/1", '1'},
      {"/", 0},    {"-", 0},    {"", 0},        {"K", 0},       {"A:/X", 0}, {"*.MAG", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Viewer::SwitchLetter(c.argument), c.want) << "argument \"" << c.argument << "\"";
  }
}

// The comparisons are of pointers, so the lists must hold the caller's own argument strings and
// not copies. The program name is skipped, and the lone "/" lands among the names because no
// letter follows it.
TEST(SplitArgumentsTest, KeepsCommandLineOrderInBothLists) {
  char program[] = "ZEDEZO", f[] = "/F", first[] = "ONE", k[] = "-k", second[] = "/";
  char* arguments[] = {program, f, first, k, second};
  char* switches[5] = {};
  char* names[5] = {};
  EXPECT_EQ(Viewer::SplitArguments(5, arguments, switches, names), 2);
  EXPECT_EQ(switches[0], f);
  EXPECT_EQ(switches[1], k);
  EXPECT_EQ(names[0], first);
  EXPECT_EQ(names[1], second);
}

// The events between the first key taken and the last one.
std::vector<TraceEvent> EventsBetweenFirstAndLastKey(const ViewerRun& run) {
  const std::vector<TraceEvent> events = run.Events();
  // first keeps the value events.size() until a key is found, which marks "none yet".
  size_t first = events.size(), last = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].ev != "key") continue;
    if (first == events.size()) first = i;
    last = i;
  }
  // No key, or a single one, leaves nothing in between; without this return the range below would
  // run backwards.
  if (first >= last) return {};
  // Both end keys are left out, but keys taken between them stay in the result.
  return std::vector<TraceEvent>(events.begin() + first + 1, events.begin() + last);
}

// Limiting the range to the keys keeps the calls of start-up and of the program's end out of the
// expected lists.
std::vector<std::string> BiosCallsBetweenFirstAndLastKey(const ViewerRun& run) {
  std::vector<std::string> calls;
  for (const TraceEvent& event : EventsBetweenFirstAndLastKey(run)) {
    if (event.ev == "bios") calls.push_back(event.Field("ah"));
  }
  return calls;
}

// The palette registers in effect each time a key was taken.
std::vector<std::string> RegistersAtEachKey(const ViewerRun& run) {
  // The trace holds palette writes, not states, so the latest write is carried forward to each
  // key. A key taken before the first palette write would get an empty string.
  std::vector<std::string> registers;
  std::string current;
  for (const TraceEvent& event : run.Events()) {
    if (event.ev == "palette") current = event.Field("regs");
    if (event.ev == "key") registers.push_back(current);
  }
  return registers;
}

// The last palette write of the whole run is what the program leaves on the screen when it ends.
std::string LastRegisters(const ViewerRun& run) {
  std::string current;
  for (const TraceEvent& event : run.Events()) {
    if (event.ev == "palette") current = event.Field("regs");
  }
  return current;
}

// Three pictures, A.MAG, B.MAG and C.MAG, in this order.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() { AddPictures(run_); }
  // Static and given the run, so that the table tests can fill a fresh ViewerRun for each case as
  // well as the fixture's own.
  static void AddPictures(ViewerRun& run) {
    for (const char* name : {"A.MAG", "B.MAG", "C.MAG"}) run.AddPicture(name);
  }

  ViewerRun run_;
};

TEST_F(ViewerTest, KeysStepThroughTheList) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<Key> keys;
    std::vector<std::string> wantShown;
    int wantKeysRead;
  };
  // A picture counts as shown each time its file is opened, so showing the same one again lists it
  // twice. In the 38h case the character decides: INS has the same key code 38h, but character 0.
  const Case cases[] = {
      {"Return on the last image ends", {}, {kReturn, kReturn, kReturn}, {"A.MAG", "B.MAG", "C.MAG"}, 3},
      {"space on the last image ends", {}, {kSpace, kSpace, kSpace}, {"A.MAG", "B.MAG", "C.MAG"}, 3},
      {"2 on the last image ends", {}, {kTwo, kKeypadTwo, kTwo}, {"A.MAG", "B.MAG", "C.MAG"}, 3},
      {"8 on the first image shows it again", {}, {kEight, kEsc}, {"A.MAG", "A.MAG"}, 2},
      {"8 goes back", {}, {kReturn, kReturn, kEight, kEsc}, {"A.MAG", "B.MAG", "C.MAG", "B.MAG"}, 4},
      {"character 38h is 8, not INS", {}, {{0x38, 0x38}, kReturn, kEsc}, {"A.MAG", "A.MAG", "B.MAG"}, 3},
      {"ESC leaves at once", {}, {kEsc}, {"A.MAG"}, 1},
      {"ESC leaves with fades on", {"/F"}, {kReturn, kEsc}, {"A.MAG", "B.MAG"}, 2},
      {"other keys do nothing", {}, {kLetterX, kHelp, kF1, kRollUp, kDown, kReturn, kEsc}, {"A.MAG", "B.MAG"}, 7},
      {"K shows each image once without a key", {"/K"}, {}, {"A.MAG", "B.MAG", "C.MAG"}, 0},
      {"K with fades", {"-k", "/f"}, {}, {"A.MAG", "B.MAG", "C.MAG"}, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own host, machine and trace. The run is nested inside the fixture's run_,
    // and its destructor puts run_'s machine and directory back before the next case.
    ViewerRun run;
    AddPictures(run);
    EXPECT_EQ(run.Run(c.arguments, c.keys), 1) << c.what;
    EXPECT_EQ(Joined(run.Shown()), Joined(c.wantShown)) << c.what;
    EXPECT_EQ(run.host.KeysWaitedFor(), c.wantKeysRead) << c.what;
  }
}

TEST_F(ViewerTest, EachImageReadsItsDocumentFirst) {
  run_.AddFile("A.DOC", "about A\n");
  EXPECT_EQ(run_.Run({}, {kEight, kReturn, kReturn, kReturn}), 1);
  // Only A.DOC exists, yet B.DOC and C.DOC appear too: the trace also records opens that find no
  // file. The 8 on the first image loads it again, document included, hence the two pairs for A.
  EXPECT_EQ(Joined(run_.Opens()), "rt A.DOC rb A.MAG rt A.DOC rb A.MAG rt B.DOC rb B.MAG rt C.DOC rb C.MAG");
}

TEST_F(ViewerTest, OtherKeysChangeNothing) {
  // The letter comes first and ESC last, so the keys under test between them, {0, 0} included, may
  // leave nothing in the trace but their own key events.
  EXPECT_EQ(run_.Run({}, {kLetterX, kHelp, kF1, kRollUp, kDown, {0, 0}, kEsc}), 1);
  for (const TraceEvent& event : EventsBetweenFirstAndLastKey(run_)) {
    EXPECT_EQ(event.ev, "key") << "between the keys: " << event.line;
  }
}

// The argument names a directory on a mapped drive and no file pattern. The picture's path must
// still begin with D:PICS\, the document's path differs only in its extension, and A.MAG one level
// up must not be opened.
TEST_F(ViewerTest, ImagePathsKeepThePatternsDriveAndDirectory) {
  ViewerRun run;
  run.AddPicture("A.MAG");
  ASSERT_EQ(mkdir((run.pictures.path() + "/PICS").c_str(), 0755), 0);
  run.pictures.Write("PICS/X.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(16, 4)));
  run.machine->dos.MapDrive('D', run.pictures.path());
  EXPECT_EQ(run.Run({"D:PICS\\"}, {kEsc}), 1);
  EXPECT_EQ(Joined(run.Opens()), "rt D:PICS\\X.DOC rb D:PICS\\X.MAG");
}

TEST_F(ViewerTest, FadesHideTheDrawingAndEndOnBlack) {
  EXPECT_EQ(run_.Run({"/F"}, {kEsc}), 1);
  const std::vector<TraceEvent> events = run_.Events();
  std::vector<std::string> displayCallsBeforeLoad;
  size_t keyAt = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    // The binary open is where loading starts, so the loop collects the BIOS calls made before it.
    // The only one expected is 41h, which turns the graphics display off, so the drawing is not
    // seen.
    if (events[i].ev == "open" && events[i].Field("mode") == "rb") break;
    if (events[i].ev == "bios") displayCallsBeforeLoad.push_back(events[i].Field("ah"));
  }
  for (size_t i = 0; i < events.size(); ++i) {
    // No break here: keyAt ends on the last key, and the palette writes after it belong to the
    // fade-out.
    if (events[i].ev == "key") keyAt = i;
  }
  EXPECT_EQ(Joined(displayCallsBeforeLoad), "41");
  int palettesAfterKey = 0;
  for (size_t i = keyAt; i < events.size(); ++i) palettesAfterKey += events[i].ev == "palette";
  EXPECT_EQ(palettesAfterKey, 9) << "a fade-out writes the palette, then steps 7 to 0";
  // 48 digits are 16 colours of three components, one hex digit each, and all zero is black.
  EXPECT_EQ(LastRegisters(run_), std::string(48, '0'));
}

TEST_F(ViewerTest, ToneAtEachKeyRead) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<Key> keys;
    std::vector<int> wantTones;  // at each key taken
  };
  // Tones are those in effect when each key is taken, before it acts. INS switches between 50 and
  // 100 whatever /V set, and the document viewer and the file select grid dim to 40 and then give
  // back the tone they found. A new image starts again at the setting, or at 100 without one.
  const Case cases[] = {
      {"V70 shows the picture at 70", {"/V70"}, {kEsc}, {70}},
      {"V70 reaches every picture", {"/V70"}, {kReturn, kEsc}, {70, 70}},
      {"V0", {"/v0"}, {kEsc}, {0}},
      {"INS twice ends at 100, not at the setting", {"/V70"}, {kIns, kIns, kEsc}, {70, 50, 100}},
      {"INS, then the document viewer, back at 50", {"/V70"}, {kIns, kHome, kEsc, kEsc}, {70, 50, 40, 50}},
      {"the document viewer alone, back at 70", {"/V70"}, {kHome, kEsc, kEsc}, {70, 40, 70}},
      {"file select without a choice, back at 70", {"/V70"}, {kSlash, kEsc, kEsc}, {70, 40, 70}},
      {"INS, file select without a choice, back at 50", {}, {kIns, kSlash, kEsc, kEsc}, {100, 50, 40, 50}},
      {"a choice with half-toning on shows it at full", {}, {kIns, kSlash, kDown, kReturn, kEsc},
       {100, 50, 40, 40, 100}},
      {"half-toning ends with its image", {}, {kIns, kReturn, kEsc}, {100, 50, 100}},
  };
  for (const Case& c : cases) {
    ViewerRun run;
    AddPictures(run);
    run.Run(c.arguments, c.keys);
    std::vector<std::string> want;
    // Expected tones are turned into register digits, since the trace shows only the palette that
    // results.
    for (const int tone : c.wantTones) want.push_back(RegistersAtTone(tone));
    EXPECT_EQ(RegistersAtEachKey(run), want) << c.what;
  }
}

TEST_F(ViewerTest, TheEndLeavesThePictureAndTheScreen) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string wantRegisters;
    bool wantTextCleared;
  };
  // With one picture, ESC ends the run at once. Without switches the picture is left at 40, but a
  // /V70 setting stays at 70. /K takes no key, so the queued ESC is not read there, and the name
  // line remains in the first row.
  const Case cases[] = {
      {"dimmed to 40 under the prompt", {}, RegistersAtTone(40), true},
      {"K: as last shown, text kept", {"/K"}, RegistersAtTone(100), false},
      {"F: black after the fade-out", {"/F"}, std::string(48, '0'), true},
      {"V70: at 70", {"/V70"}, RegistersAtTone(70), true},
  };
  for (const Case& c : cases) {
    ViewerRun run;
    run.AddPicture("A.MAG");
    EXPECT_EQ(run.Run(c.arguments, {kEsc}), 1) << c.what;
    EXPECT_EQ(LastRegisters(run), c.wantRegisters) << c.what;
    const platform::TextScreen& text = run.machine->text;
    EXPECT_EQ(RowText(text, 0).empty(), c.wantTextCleared) << c.what << ": row 1 is \"" << RowText(text, 0) << "\"";
    // Whatever the switches, the display flags and the wrap advance must be back at their starting
    // values.
    EXPECT_TRUE(text.shown) << c.what;
    EXPECT_TRUE(text.cursorShown) << c.what;
    EXPECT_TRUE(text.functionKeyLineShown) << c.what;
    EXPECT_EQ(run.machine->console.WrapAdvance(), 1) << c.what;
  }
}

TEST_F(ViewerTest, WhileRunningTheWholeScreenIsTheWindowWithoutWrap) {
  run_.Run({}, {kEsc});
  // ASSERT and not EXPECT, because the next line indexes the list and would read past its end if
  // no key had been waited for.
  ASSERT_EQ(run_.host.screens.size(), 1u);
  const platform::TextScreen& screen = run_.host.screens[0];
  EXPECT_FALSE(screen.functionKeyLineShown);
  EXPECT_FALSE(screen.cursorShown);
  EXPECT_TRUE(screen.shown);
  // rfind with position 0 can match only at the start, so this is a prefix test. The text after
  // the colon is the comment AddPicture stored in the file.
  EXPECT_EQ(RowText(screen, 0).rfind("A.MAG  : picture A.MAG", 0), 0u) << RowText(screen, 0);
}

TEST_F(ViewerTest, TextLayerToggles) {
  run_.Run({}, {kDel, kDel, kDel, kReturn, kEsc});
  // DEL hides, DEL shows, DEL hides; the next image's cycle shows the
  // graphics, sets the line mode in the loader and shows the text again.
  EXPECT_EQ(Joined(BiosCallsBetweenFirstAndLastKey(run_)), "0D 0C 0D 40 42 0C");
  // Screens are kept before each key: number 3 is the wait for Return, after three DELs, and
  // number 4 the wait for ESC on the next image.
  EXPECT_FALSE(run_.host.screens[3].shown);
  EXPECT_TRUE(run_.host.screens[4].shown);
}

TEST_F(ViewerTest, HiddenTextStaysHiddenAfterFileSelectIsCancelled) {
  run_.Run({}, {kDel, kSlash, kEsc, kEsc});
  // 0Dh is the DEL, 0Ch shows the text layer for the grid, and the second 0Dh hides it again on
  // cancelling.
  EXPECT_EQ(Joined(BiosCallsBetweenFirstAndLastKey(run_)), "0D 0C 0D");
  ASSERT_EQ(run_.host.screens.size(), 4u);
  EXPECT_TRUE(run_.host.screens[2].shown) << "the grid is seen";
  EXPECT_FALSE(run_.host.screens[3].shown) << "hidden again after the grid";
}

TEST_F(ViewerTest, FileSelectCoversAndGivesBackTheText) {
  run_.Run({}, {kSlash, kEsc, kEsc});
  ASSERT_EQ(run_.host.screens.size(), 3u);
  const platform::TextScreen& before = run_.host.screens[0];
  const platform::TextScreen& grid = run_.host.screens[1];
  const platform::TextScreen& after = run_.host.screens[2];

  // The title has 22 characters, so 29 blanks before it centre it in 80 columns: (80 - 22) / 2 =
  // 29.
  EXPECT_EQ(RowText(grid, 0), std::string(29, ' ') + "<< file select mode >>");
  EXPECT_EQ(grid.attributes[platform::TextScreen::Index(29, 0)], 0xE3) << "white, blinking";
  EXPECT_EQ(RowText(grid, 2).find("A.MAG"), 2u) << RowText(grid, 2);
  EXPECT_EQ(RowText(grid, 3).find("B.MAG"), 2u) << RowText(grid, 3);

  // Words and attributes are compared cell by cell, because RowText would miss a changed
  // attribute. The loop covers the first 24 rows; the last must just be blank.
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int cell = platform::TextScreen::Index(column, row);
      EXPECT_EQ(after.characters[cell], before.characters[cell]) << "row " << row + 1 << " column " << column + 1;
      EXPECT_EQ(after.attributes[cell], before.attributes[cell]) << "row " << row + 1 << " column " << column + 1;
    }
  }
  EXPECT_EQ(RowText(after, 24), "");
}

TEST_F(ViewerTest, AChoiceShowsThatImageAndStepsOnFromIt) {
  EXPECT_EQ(run_.Run({}, {kSlash, kDown, kDown, kReturn, kEight, kReturn, kReturn, kReturn}), 1);
  // From A.MAG two steps down choose C.MAG. Then 8 goes back to B.MAG and Return on to C.MAG, so
  // stepping goes on from the chosen place in the list and not from where the grid was opened.
  EXPECT_EQ(Joined(run_.Shown()), "A.MAG C.MAG B.MAG C.MAG");
}

TEST_F(ViewerTest, DocumentViewerShowsTheDocumentAndGivesBackTheText) {
  run_.AddFile("A.DOC", "first line\r\nsecond line\r\n");
  run_.Run({}, {kHome, kEsc, kEsc});
  // Three waits give three screens: the picture, the document, and the picture again after the
  // first ESC.
  ASSERT_EQ(run_.host.screens.size(), 3u);
  const platform::TextScreen& document = run_.host.screens[1];
  EXPECT_EQ(RowText(document, 0), "first line");
  EXPECT_EQ(RowText(document, 1), "second line");
  EXPECT_EQ(RowText(run_.host.screens[2], 0), RowText(run_.host.screens[0], 0));
  EXPECT_EQ(RowText(run_.host.screens[2], 24), "");
}

TEST_F(ViewerTest, MissingDocumentShowsTheNoticeAndTheNameLineComesBack) {
  run_.Run({}, {kHome, kEsc, kEsc});
  ASSERT_EQ(run_.host.screens.size(), 3u);
  EXPECT_EQ(RowText(run_.host.screens[1], 0), "○ テキストファイルが見つかりません．○");
  // The rest of the screen must be blank, so no part of the name line or of other text may show
  // through beside the notice.
  for (int row = 1; row < 25; ++row) EXPECT_EQ(RowText(run_.host.screens[1], row), "") << "row " << row + 1;
  EXPECT_EQ(RowText(run_.host.screens[2], 0), RowText(run_.host.screens[0], 0));
  // The text layer was already on, and 0Ch is still called twice: once to show the notice and once
  // to put the layer back as it was.
  EXPECT_EQ(Joined(BiosCallsBetweenFirstAndLastKey(run_)), "0C 0C");
}

TEST_F(ViewerTest, DocumentViewerKeepsTheTextLayerHiddenWhenItWas) {
  run_.Run({}, {kDel, kHome, kEsc, kEsc});
  // No document was added, so this takes the path of the notice. After the DEL's 0Dh the layer is
  // shown for it, and the last 0Dh restores the hidden state, where the test above ends with 0Ch.
  EXPECT_EQ(Joined(BiosCallsBetweenFirstAndLastKey(run_)), "0D 0C 0D");
  EXPECT_FALSE(run_.host.screens[3].shown);
}

}  // namespace
