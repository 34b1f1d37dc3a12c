// The viewer: the settings read from the command line, the list of images,
// the screen set-up and restore, and the viewing cycle with its key commands.
#pragma once

#include <cstdint>
#include <memory>

#include "dos_path.h"
#include "file_list.h"

class Viewer {
 public:
  // Reads the command line, builds the list of images and prepares the
  // screen. Help, a command-line error or no matching file end the program
  // here, before the screen is touched.
  Viewer(int argumentCount, char* arguments[]);
  // Frees the list and gives the screen back to the DOS console.
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Shows images until the user leaves; the exit status is then 1.
  void Run();
  // One image: 0 when currentName holds the image to show next, -1 when the
  // viewer is to end.
  int16_t ViewImage();

  int16_t ExitStatus() const { return exitStatus; }

  static void PrintUsage();
  // The switch letter, upper-cased, of an argument that begins with "/" or
  // "-" and has a second character; 0 for a name.
  static char SwitchLetter(const char* argument);
  // Sorts the arguments after the program name into switches and names, in
  // command-line order; gives the number of switches. Each list needs room
  // for argumentCount - 1 entries.
  static int SplitArguments(int argumentCount, char* arguments[], char* switches[], char* names[]);

 private:
  struct Cycle;

  void BuildPattern(const char* text, char (&pattern)[kPathBytes]);
  void ApplySwitch(const char* argument);
  void PrepareScreen();
  void ApplyToneSetting();
  int16_t ServeKeys(Cycle& cycle);
  int16_t NextFile();
  void PreviousFile();
  void ToggleHalfTone(Cycle& cycle);
  void ToggleTextLayer(Cycle& cycle);
  bool FileSelectMode(Cycle& cycle);
  void DocumentViewer(Cycle& cycle);
  void CoverTextScreen();
  void UncoverTextScreen(const Cycle& cycle);

  std::unique_ptr<FileList> fileList;
  char currentName[20] = {};
  char drive[kDriveBytes] = {};
  char directory[kDirectoryBytes] = {};
  char baseName[kBaseNameBytes] = {};
  char extension[kExtensionBytes] = {};
  // Text rows 1 to 24, four bytes a cell, while a command covers them.
  uint8_t textSave[16000];
  int16_t tone = 100;
  int16_t fade = 0;
  int16_t keyWait = 1;
  int16_t exitStatus = 0;
};
