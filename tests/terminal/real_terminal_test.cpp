// The viewer in the terminal emulators people use, under Xvfb: xterm (plain,
// as a VT340 with sixels, drawing ambiguous characters wide, in the C locale,
// through luit in an EUC-JP one), mlterm, kitty and konsole, at the sizes
// their windows have. The screenshot of the terminal is compared
// with the viewer's own snapshot of the same screen (the document page of
// LANDSCAP over the dimmed picture): the picture's cells in their colours,
// within the terminal's colour rounding, and ink in every text cell the
// text dump has a character in, on 25 adjacent rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compositor.h"
#include "terminal_capabilities.h"
#include "sixel_protocol.h"
#include "terminal_picture.h"
#include "tmux_test.h"
#include "viewer_variables.h"
#include "x_clients.h"

namespace {

using host::terminal::FitPicture;
using host::terminal::PictureLayout;
using tmux_test::Exists;
using tmux_test::Output;
using tmux_test::ReadFile;
using tmux_test::WaitFor;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// A PNG's pixels, through ImageMagick's stream.
Image ReadPicture(const std::string& path, int width, int height) {
  Image image{width, height, {}};
  const std::string raw = path + ".rgb";
  if (std::system(("stream -map rgb -storage-type char '" + path + "' '" + raw + "' 2>/dev/null").c_str()) != 0) {
    return {};
  }
  const std::string bytes = ReadFile(raw);
  if (bytes.size() != static_cast<size_t>(width) * height * 3) return {};
  image.rgb.assign(bytes.begin(), bytes.end());
  return image;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// Whether a text cell with a character lies over the snapshot's dots
// x0..x1 x y0..y1 (ends excluded).
bool InkUnder(const struct TextCells& text, int x0, int y0, int x1, int y1);

constexpr uint32_t kNoMean = 0xFFFFFFFF;

// The mean colour of the image's dots in the rectangle that are not near
// the ink colour; kNoMean when all are.
uint32_t MeanOf(const Image& image, int x0, int y0, int width, int height, uint32_t ink) {
  uint64_t sum[3] = {0, 0, 0}, count = 0;
  for (int y = y0; y < y0 + height && y < image.height; ++y) {
    for (int x = x0; x < x0 + width && x < image.width; ++x) {
      const uint32_t pixel = image.At(x, y);
      if (Near(pixel, ink, 60)) continue;
      sum[0] += pixel >> 16, sum[1] += (pixel >> 8) & 0xFF, sum[2] += pixel & 0xFF;
      ++count;
    }
  }
  if (count == 0) return kNoMean;
  return static_cast<uint32_t>(((sum[0] / count) << 16) | ((sum[1] / count) << 8) | (sum[2] / count));
}

struct Client {
  const char* name;
  const char* command;  // before the size; the cell size comes from the window
  const char* variables;
  // How the command is given its size in cells (a printf format of the
  // columns and rows) and then the command it runs.
  const char* sizeAndCommand = " -geometry %dx%d+0+0 -e";
  // The locale the terminal runs in.
  const char* locale = x_clients::kUtf8Locale;
  // A terminal that does not read UTF-8, or reads it through luit: it draws
  // no half block, and once the viewer has ended nothing may have been
  // typed on its input.
  bool notUtf8 = false;
};

const Client kXterm{"xterm", "xterm -b 0 -bw 0 +sb -fa Unifont-JP:pixelsize=16:charwidth=8", ""};
const Client kXtermSixel{"xterm_vt340", "xterm -b 0 -bw 0 +sb -ti vt340 -fa Unifont-JP:pixelsize=16:charwidth=8", ""};
const Client kXtermCjk{"xterm_cjk_width", "xterm -b 0 -bw 0 +sb -cjk_width -fa Unifont-JP:pixelsize=16:charwidth=8", ""};
const Client kMlterm{"mlterm", "mlterm -s false --fontsize=16", "ZEDEZO_TERMINAL=blocks"};
// mlterm drawing sixels, in cells of 8 x 16.
const Client kMltermSixel{"mlterm_sixel", "mlterm -s false --fontsize=14", ""};
// xterm where the locale names no charset: it reads one byte a cell, and
// obeys the bytes 80h-9Fh as C1 controls.
const Client kXtermC{"xterm_c_locale", "xterm -b 0 -bw 0 +sb -fa Unifont-JP:pixelsize=16:charwidth=8", "LC_ALL=C",
                     " -geometry %dx%d+0+0 -e", "LC_ALL=C", true};
// xterm through luit, the viewer in an EUC-JP locale (installed or not: its
// name says the charset).
const Client kXtermEucJp{"xterm_luit_eucjp", "xterm -b 0 -bw 0 +sb -fa Unifont-JP:pixelsize=16:charwidth=8",
                         "LC_ALL=ja_JP.eucJP", " -geometry %dx%d+0+0 -e luit -encoding eucJP --",
                         x_clients::kUtf8Locale, true};
// kitty draws through OpenGL: Mesa's software renderer under Xvfb. Its
// default font has cells of 9 x 18.
const Client kKitty{"kitty", "env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o window_padding_width=0 -o remember_window_size=no", "",
                    " -o initial_window_width=%dc -o initial_window_height=%dc"};

struct Case {
  Client client;
  int columns, rows;
  // The size the window is made once the viewer shows, 0 to keep it.
  int grownColumns = 0, grownRows = 0;
  // The sample shown, or "BANDS": 25 bands of 16 lines, neighbours far
  // apart in colour, under a document whose row n names band n, so that a
  // text row drawn over another row's band shows.
  const char* picture = "LANDSCAP";
};

// The 25 bands and their document.
void WriteBands(mag_fixture::FixtureDir& dir) {
  mag_fixture::Picture picture;
  picture.width = 640, picture.height = 400;
  for (int y = 0; y < 400; ++y) picture.pixels.insert(picture.pixels.end(), 640, static_cast<uint8_t>(y / 16 % 16));
  // Each colour differs from the next by all of its red: green, red, blue.
  for (int i = 0; i < 16; ++i) {
    picture.palette[static_cast<size_t>(3 * i)] = (i & 2) ? 0xFF : 0x00;
    picture.palette[static_cast<size_t>(3 * i + 1)] = (i & 1) ? 0xFF : 0x00;
    picture.palette[static_cast<size_t>(3 * i + 2)] = (i & 4) ? 0xFF : 0x40;
  }
  picture.comment = "bands";
  dir.Write("BANDS.MAG", mag_fixture::EncodeMag(picture));
  std::string document;
  for (int band = 1; band <= 25; ++band) document += "BAND " + std::to_string(band) + " ROW " + std::to_string(band) + "\r\n";
  dir.Write("BANDS.DOC", std::vector<uint8_t>(document.begin(), document.end()));
}

// The text dump's rows and the cells with a visible character.
struct TextCells {
  std::vector<std::vector<bool>> ink;  // [row][column]
  std::vector<std::vector<uint32_t>> colour;
  // The right cell of a two-column character: a font may draw it narrow,
  // leaving that cell without ink.
  std::vector<std::vector<bool>> rightHalf;
};

TextCells ReadTextCells(const std::string& dump) {
  TextCells cells;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(dump.substr(start, end - start));
  }
  if (lines.size() < 51) return cells;
  for (int row = 0; row < 25; ++row) {
    cells.ink.emplace_back(80, false);
    cells.colour.emplace_back(80, 0);
    cells.rightHalf.emplace_back(80, false);
    // Walk the UTF-8 row: a character beyond ASCII and half-width katakana
    // takes two columns.
    const std::string& text = lines[static_cast<size_t>(row)];
    int column = 0;
    for (size_t i = 0; i < text.size() && column < 80;) {
      const auto lead = static_cast<uint8_t>(text[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t code = lead < 0x80 ? lead : 0;
      if (length == 3) code = ((lead & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      const int width = code >= 0x80 && !(code >= 0xFF61 && code <= 0xFF9F) ? 2 : 1;
      const int attribute = std::stoi(lines[26 + static_cast<size_t>(row)].substr(static_cast<size_t>(column) * 3, 2),
                                      nullptr, 16);
      if ((attribute & 1) && text.compare(i, length, " ") != 0 && code != 0x3000) {
        const uint32_t ink = ((attribute & 0x40) ? 0xFF0000u : 0) | ((attribute & 0x80) ? 0x00FF00u : 0) |
                             ((attribute & 0x20) ? 0x0000FFu : 0);
        for (int k = 0; k < width && column + k < 80; ++k) {
          cells.ink[row][column + k] = true;
          cells.colour[row][column + k] = ink;
          cells.rightHalf[row][column + k] = k == 1;
        }
      }
      column += width, i += length;
    }
  }
  return cells;
}

bool InkUnder(const TextCells& text, int x0, int y0, int x1, int y1) {
  for (int row = y0 / 16; row <= (y1 - 1) / 16 && row < 25; ++row) {
    for (int column = x0 / 8; column <= (x1 - 1) / 8 && column < 80; ++column) {
      if (text.ink[static_cast<size_t>(row)][static_cast<size_t>(column)]) return true;
    }
  }
  return false;
}

// The terminal's program: the command's first word but env and its
// variables.
std::string ProgramOf(const Client& client) {
  std::string command = client.command;
  while (command.starts_with("env ") || command.find('=') < command.find(' ')) command = command.substr(command.find(' ') + 1);
  return command.substr(0, command.find(' '));
}

// typed.py, run by the terminal's shell after the viewer: writes to
// typed.txt what the terminal's input holds before the answer to a
// secondary device attributes query, which comes in order after anything
// the terminal answered to what the viewer wrote.
void WriteTypedCheck(mag_fixture::FixtureDir& dir) {
  std::ofstream(dir.path() + "/typed.py")
      << "import os, select, termios, tty\n"
         "tty.setraw(0, termios.TCSANOW)\n"
         "os.write(1, b'\\x1b[>c')\n"
         "got = b''\n"
         "while b'\\x1b[>' not in got or not got.endswith(b'c'):\n"
         "    if not select.select([0], [], [], 30)[0]: break\n"
         "    got += os.read(0, 1024)\n"
         "open('typed.txt', 'wb').write(got[:got.find(b'\\x1b[>')])\n";
}

class RealTerminalTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const std::string program = ProgramOf(GetParam().client);
    for (const std::string tool : {"Xvfb", "xdotool", "import", "stream", program.c_str()}) {
      if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    if (std::string(GetParam().picture) == "BANDS") {
      WriteBands(dir_);
    } else {
      for (const char* name : {"LANDSCAP.MAG", "LANDSCAP.DOC"}) {
        std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir_.path() + "/" + name);
      }
    }
    std::filesystem::create_directory(dir_.path() + "/snap");
    // Xvfb, the terminal and the viewers take this process's environment.
    test_environment::ClearViewerVariables();
    display_ = x_clients::StartXvfb("1920x1200x24", dir_.path(), &xvfb_);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  void TearDown() override {
    x_clients::Stop(client_);
    x_clients::Stop(xvfb_);
  }

  std::string Display(const std::string& command) { return Output("DISPLAY=" + display_ + " " + command + " 2>/dev/null"); }

  mag_fixture::FixtureDir dir_;
  pid_t xvfb_ = -1, client_ = -1;
  std::string display_;
};

TEST_P(RealTerminalTest, ShowsTheSnapshotsPictureAndText) {
  const Case& c = GetParam();
  const std::string script = dir_.path() + "/run.sh";
  std::ofstream(script) << "cd '" << dir_.path() << "'\n"
                        << "env ZEDEZO_DISPLAY=terminal ZEDEZO_SNAPSHOT=snap ZEDEZO_KEYS=HOME " << c.client.variables
                        << " '" << ZEDEZO_BINARY_DIR << "/zedezo' " << c.picture << ".MAG\n"
                        << "python3 typed.py\n"
                        << "exec sleep 600\n";
  WriteTypedCheck(dir_);
  char size[160];
  std::snprintf(size, sizeof size, c.client.sizeAndCommand, c.columns, c.rows);
  client_ = x_clients::StartShell("DISPLAY=" + display_ + " " + c.client.locale + " exec " + c.client.command + size +
                                  " sh '" + script + "' >/dev/null 2>&1");
  // The document page over the dimmed picture is the second key wait.
  // Both files are whole once they read whole.
  Image snapshot;
  TextCells text;
  ASSERT_TRUE(WaitFor([&] {
    snapshot = ReadPicture(dir_.path() + "/snap/0002.png", 640, 400);
    text = ReadTextCells(ReadFile(dir_.path() + "/snap/0002.txt"));
    return !snapshot.rgb.empty() && text.ink.size() == 25;
  })) << c.client.name;

  // The cell size from the window: its cells plus equal margins.
  int windowWidth = 0, windowHeight = 0;
  const std::string program = ProgramOf(c.client);
  const std::string geometry = Display("xdotool search --sync --onlyvisible --class " + program + " getwindowgeometry");
  const size_t at = geometry.find("Geometry: ");
  ASSERT_NE(at, std::string::npos) << geometry;
  std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &windowWidth, &windowHeight);
  int columns = c.columns, rows = c.rows;
  const int cellWidth = windowWidth / columns, cellHeight = windowHeight / rows;
  if (c.grownColumns > 0) {
    // The window grown as a person drags it: the viewer must redraw for
    // the new size, asking the terminal again what it draws.
    columns = c.grownColumns, rows = c.grownRows;
    Display("xdotool search --sync --onlyvisible --class " + program + " windowsize " + std::to_string(columns * cellWidth) +
            " " + std::to_string(rows * cellHeight));
    ASSERT_TRUE(WaitFor([&] {
      const std::string now = Display("xdotool search --onlyvisible --class " + program + " getwindowgeometry");
      const size_t found = now.find("Geometry: ");
      return found != std::string::npos &&
             std::sscanf(now.c_str() + found, "Geometry: %dx%d", &windowWidth, &windowHeight) == 2 &&
             windowWidth == columns * cellWidth && windowHeight == rows * cellHeight;
    })) << "the window was not resized";
  }
  const int marginX = (windowWidth - cellWidth * columns) / 2, marginY = (windowHeight - cellHeight * rows) / 2;

  const bool sixel = std::string(c.client.name) == "xterm_vt340" || std::string(c.client.name) == "mlterm_sixel";
  // kitty draws its images dot for dot: every dot is checked.
  const bool kitty = std::string(c.client.name) == "kitty";
  // Blank cells in the mean of the half blocks' two pixels.
  const bool ambiguousWide = std::string(c.client.name) == "xterm_cjk_width" || c.client.notUtf8;
  // mlterm rounds 24-bit colours to its 256-colour palette, and its glyphs
  // may overhang into the next cell.
  const bool mlterm = std::string(c.client.name) == "mlterm";
  const int tolerance = mlterm ? 48 : 20;
  const PictureLayout layout = sixel   ? host::terminal::MakeSixelProtocol()->Fit({columns, rows, cellWidth, cellHeight}, {})
                               : kitty ? FitPicture(columns, rows, cellWidth, cellHeight)
                                       : FitPicture(columns, rows, 1, 2);
  // The rows of the sixel image; a sixel picture's band on the terminal's
  // last row is half blocks.
  const int imageRows = sixel ? host::terminal::SixelImageRows(layout, rows) : 0;
  const bool textAsCharacters = layout.reduced;
  // What the picture's pixels should be: the snapshot sampled (sixel) or
  // averaged (half blocks) to the picture's size.
  std::vector<uint32_t> frame(640 * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) frame[static_cast<size_t>(y) * 640 + x] = snapshot.At(x, y);
  }
  const std::vector<uint32_t> picture = host::terminal::Resample(frame.data(), layout.width, layout.height, !sixel);
  const bool image = sixel || kitty;
  // Which terminal cells hold a text character.
  std::vector<bool> textCell(static_cast<size_t>(columns) * rows, false);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      int terminalColumn = 0, terminalRow = 0;
      if (text.ink[row][column] && host::terminal::TerminalCellOfText(layout, column, row, terminalColumn, terminalRow)) {
        textCell[static_cast<size_t>(terminalRow) * columns + terminalColumn] = true;
      }
    }
  }

  std::string mismatch;
  const auto compare = [&] {
    const std::string shot = dir_.path() + "/shot.png";
    if (std::system(("DISPLAY=" + display_ + " import -window root -crop " + std::to_string(windowWidth) + "x" +
                     std::to_string(windowHeight) + "+0+0 '" + shot + "' 2>/dev/null")
                        .c_str()) != 0) {
      mismatch = "no screenshot";
      return false;
    }
    const Image screen = ReadPicture(shot, windowWidth, windowHeight);
    if (screen.rgb.empty()) {
      mismatch = "cannot read the screenshot";
      return false;
    }
    const auto pixel = [&](int x, int y) { return screen.At(marginX + x, marginY + y); };
    int pictureChecked = 0, pictureWrong = 0;
    std::string firstWrong;
    // The picture, away from the text cells drawn as characters.
    for (int row = 0; row < layout.rows; ++row) {
      for (int column = 0; column < layout.columns; ++column) {
        const int terminalColumn = layout.left + column, terminalRow = layout.top + row;
        if (textAsCharacters && textCell[static_cast<size_t>(terminalRow) * columns + terminalColumn]) continue;
        const size_t here = static_cast<size_t>(terminalRow) * columns + terminalColumn;
        if (mlterm && ((terminalColumn > 0 && textCell[here - 1]) ||
                       (terminalColumn + 1 < columns && textCell[here + 1]))) {
          continue;
        }
        if (sixel && row >= imageRows) {
          // Half blocks: each half the mean of the picture's dots under it,
          // where no text is over them.
          for (int half = 0; half < 2; ++half) {
            const int x0 = column * cellWidth, x1 = std::min(layout.width, x0 + cellWidth);
            const int y0 = row * cellHeight + half * (cellHeight / 2);
            const int y1 = std::min(layout.height, half == 0 ? row * cellHeight + cellHeight / 2 : (row + 1) * cellHeight);
            if (x0 >= x1 || y0 >= y1) continue;
            if (InkUnder(text, x0 * 640 / layout.width, y0 * 400 / layout.height, x1 * 640 / layout.width,
                         y1 * 400 / layout.height)) {
              continue;
            }
            uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
              for (int x = x0; x < x1; ++x) {
                const uint32_t p = picture[static_cast<size_t>(y) * layout.width + x];
                sum[0] += p >> 16, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
              }
            }
            const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            const uint32_t want = static_cast<uint32_t>(((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n));
            const uint32_t have = pixel(terminalColumn * cellWidth + cellWidth / 2, (y0 + y1) / 2 + layout.top * cellHeight);
            ++pictureChecked;
            if (!Near(have, want, tolerance)) {
              ++pictureWrong;
              if (firstWrong.empty()) {
                char line[128];
                std::snprintf(line, sizeof line, "half block %d,%d half %d: have %06X, want %06X", terminalColumn,
                              terminalRow, half, have, want);
                firstWrong = line;
              }
            }
          }
        } else if (image) {
          // Every dot of the cell (every other one of a sixel image).
          const int step = kitty ? 1 : 2;
          for (int dy = 0; dy < cellHeight; dy += step) {
            for (int dx = 0; dx < cellWidth; dx += step) {
              const int x = column * cellWidth + dx, y = row * cellHeight + dy;
              if (x >= layout.width || y >= layout.height) continue;
              const int sourceX = (2 * x + 1) * 640 / (2 * layout.width), sourceY = (2 * y + 1) * 400 / (2 * layout.height);
              if (textAsCharacters && InkUnder(text, sourceX, sourceY, sourceX + 1, sourceY + 1)) continue;
              const uint32_t want = picture[static_cast<size_t>(y) * layout.width + x];
              const uint32_t have = pixel(layout.left * cellWidth + x, layout.top * cellHeight + y);
              ++pictureChecked;
              if (!Near(have, want, 6)) {
                ++pictureWrong;
                if (firstWrong.empty()) {
                  char line[128];
                  std::snprintf(line, sizeof line, "dot %d,%d: have %06X, want %06X", x, y, have, want);
                  firstWrong = line;
                }
              }
            }
          }
        } else {
          // A half block: the upper and lower halves' colours, where the
          // snapshot's dots under them hold no text (the terminal's
          // picture has none: its text is characters).
          for (int half = 0; half < 2; ++half) {
            const int y = std::min(2 * row + half, layout.height - 1);
            if (InkUnder(text, column * 640 / layout.width, y * 400 / layout.height,
                         (column + 1) * 640 / layout.width, (y + 1) * 400 / layout.height)) {
              continue;
            }
            uint32_t want = picture[static_cast<size_t>(y) * layout.width + column];
            if (ambiguousWide) {
              // Blank cells in the mean of the two halves.
              const uint32_t other = picture[static_cast<size_t>(std::min(2 * row + 1 - half, layout.height - 1)) *
                                                 layout.width + column];
              want = 0;
              for (int shift : {16, 8, 0}) want |= ((((want >> shift) & 0) + ((picture[static_cast<size_t>(y) * layout.width + column] >> shift) & 0xFF) + ((other >> shift) & 0xFF)) / 2) << shift;
            }
            const uint32_t have = pixel(terminalColumn * cellWidth + cellWidth / 2,
                                        terminalRow * cellHeight + (half == 0 ? cellHeight / 4 : 3 * cellHeight / 4));
            ++pictureChecked;
            if (!Near(have, want, tolerance)) {
              ++pictureWrong;
              if (firstWrong.empty()) {
                char line[128];
                std::snprintf(line, sizeof line, "cell %d,%d half %d: have %06X, want %06X", terminalColumn, terminalRow,
                              half, have, want);
                firstWrong = line;
              }
            }
          }
        }
      }
    }
    // The text: ink of the character's colour in each of its cells.
    int textChecked = 0, textMissing = 0, backgroundChecked = 0, backgroundWrong = 0;
    std::string firstMissing, firstBackground;
    if (textAsCharacters) {
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          int terminalColumn = 0, terminalRow = 0;
          if (!text.ink[row][column] ||
              !host::terminal::TerminalCellOfText(layout, column, row, terminalColumn, terminalRow)) {
            continue;
          }
          int inkDots = 0;
          for (int dy = 0; dy < cellHeight; ++dy) {
            for (int dx = 0; dx < cellWidth; ++dx) {
              inkDots += Near(pixel(terminalColumn * cellWidth + dx, terminalRow * cellHeight + dy),
                              text.colour[row][column], 60);
            }
          }
          // Behind the glyph, the picture of its cell: the snapshot's dots
          // there that are not the glyph's. A terminal with fewer cells than
          // the text's 80 x 25 squeezes the picture under the rows it cuts.
          const bool overItsBand = layout.textColumns == 80 && layout.textRows == 25;
          if (overItsBand && layout.columns > 0 && terminalRow - layout.top < layout.rows) {
            const uint32_t want = MeanOf(snapshot, column * 8, row * 16, 8, 16, text.colour[row][column]);
            const uint32_t have = MeanOf(screen, marginX + terminalColumn * cellWidth, marginY + terminalRow * cellHeight,
                                         cellWidth, cellHeight, text.colour[row][column]);
            ++backgroundChecked;
            if (want != kNoMean && have != kNoMean && !Near(have, want, 2 * tolerance)) {
              ++backgroundWrong;
              if (firstBackground.empty()) {
                char line[128];
                std::snprintf(line, sizeof line, "text %d,%d: have %06X, want %06X", column + 1, row + 1, have, want);
                firstBackground = line;
              }
            }
          }
          if (text.rightHalf[row][column]) continue;
          ++textChecked;
          if (inkDots == 0) {
            ++textMissing;
            if (firstMissing.empty()) firstMissing = "text " + std::to_string(column + 1) + "," + std::to_string(row + 1);
          }
        }
      }
    }
    // A wide character's right half may be blank in a font that draws it
    // narrow: a few cells without ink, never a row of them.
    // A reduced sixel image samples a dithered picture: its dots may fall
    // on the other colour of a dither near the sampling point; a blank or
    // misplaced image gets most of them wrong.
    // The terminal's own cursor, where the text layer's stands, covers one
    // cell's two halves.
    const int allowedWrong = sixel && layout.reduced ? pictureChecked / 20 : 2;
    const bool pictureShown = pictureChecked > 0 && pictureWrong <= allowedWrong;
    const bool textShown = textMissing * 10 <= textChecked && backgroundWrong == 0;
    mismatch = std::to_string(pictureWrong) + " of " + std::to_string(pictureChecked) + " picture points wrong (" +
               firstWrong + "), " + std::to_string(textMissing) + " of " + std::to_string(textChecked) +
               " text cells without ink (" + firstMissing + "), " + std::to_string(backgroundWrong) + " of " +
               std::to_string(backgroundChecked) + " behind the text wrong (" + firstBackground + ")";
    return pictureShown && textShown;
  };
  EXPECT_TRUE(WaitFor(compare)) << c.client.name << " " << columns << "x" << rows << " (cells of " << cellWidth
                                << "x" << cellHeight << "): " << mismatch;
  if (!c.client.notUtf8) return;
  // Ended by the keys, the printed lines written: the shell gets nothing.
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 100 100 key Escape Escape Escape >/dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/typed.txt"); })) << "the viewer did not end";
  EXPECT_EQ(ReadFile(dir_.path() + "/typed.txt"), "") << c.client.name;
}

// Headless in xterm where the locale names no charset, and through luit in
// an EUC-JP locale: the transcript (the picture's Japanese comment) reaches
// the terminal in ASCII with marks or in EUC-JP, and nothing is typed into
// the shell after the viewer ends. In UTF-8 the comment's 暮 holds 9Ah,
// which the C locale's xterm obeys as DECID.
TEST(HeadlessInXtermTest, ANonUtf8TerminalGetsNothingTypedIntoTheShell) {
  for (const std::string tool : {"Xvfb", "xterm", "luit", "python3"}) {
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << tool << " is not installed";
  }
  test_environment::ClearViewerVariables();
  for (const Client& client : {kXtermC, kXtermEucJp}) {
    mag_fixture::FixtureDir dir;
    for (const char* name : {"LANDSCAP.MAG", "LANDSCAP.DOC"}) {
      std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir.path() + "/" + name);
    }
    pid_t xvfb = -1;
    const std::string display = x_clients::StartXvfb("1280x800x24", dir.path(), &xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    WriteTypedCheck(dir);
    std::ofstream(dir.path() + "/run.sh") << "cd '" << dir.path() << "'\n"
                                          << "env ZEDEZO_DISPLAY=none ZEDEZO_KEYS=HOME " << client.variables << " '"
                                          << ZEDEZO_BINARY_DIR << "/zedezo' LANDSCAP.MAG\n"
                                          << "python3 typed.py\n"
                                          << "exec sleep 600\n";
    char size[160];
    std::snprintf(size, sizeof size, client.sizeAndCommand, 80, 25);
    const pid_t xterm = x_clients::StartShell("DISPLAY=" + display + " " + client.locale + " exec " + client.command +
                                              size + " sh '" + dir.path() + "/run.sh' >/dev/null 2>&1");
    EXPECT_TRUE(WaitFor([&] { return Exists(dir.path() + "/typed.txt"); })) << client.name << ": the viewer did not end";
    EXPECT_EQ(ReadFile(dir.path() + "/typed.txt"), "") << client.name;
    x_clients::Stop(xterm);
    x_clients::Stop(xvfb);
  }
}

// konsole (kitty graphics, cells of 8 x 17) in the window it opens, its tool
// bar above the terminal: the viewer's whole screen is found dot for dot
// somewhere in the window, as a 640 x 400 image drawn at its own size.
TEST(KonsoleTest, ShowsTheScreenDotForDot) {
  test_environment::ClearViewerVariables();
  for (const std::string tool : {"Xvfb", "import", "stream", "konsole"}) {
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << tool << " is not installed";
  }
  mag_fixture::FixtureDir dir;
  for (const char* name : {"LANDSCAP.MAG", "LANDSCAP.DOC"}) {
    std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir.path() + "/" + name);
  }
  std::filesystem::create_directory(dir.path() + "/snap");
  pid_t xvfb = -1;
  const std::string display = x_clients::StartXvfb("1280x800x24", dir.path(), &xvfb);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  std::ofstream(dir.path() + "/run.sh") << "cd '" << dir.path() << "'\n"
                                        << "env ZEDEZO_DISPLAY=terminal ZEDEZO_SNAPSHOT=snap ZEDEZO_KEYS=HOME '"
                                        << ZEDEZO_BINARY_DIR << "/zedezo' LANDSCAP.MAG\n"
                                        << "exec sleep 600\n";
  // Its settings go to the test's folder, not the home directory.
  const pid_t konsole = x_clients::StartShell(
      "DISPLAY=" + display + " " + x_clients::kUtf8Locale + " XDG_CONFIG_HOME='" + dir.path() + "' XDG_DATA_HOME='" +
      dir.path() + "' exec konsole --separate --nofork --hide-menubar --hide-tabbar -e sh '" + dir.path() +
      "/run.sh' >/dev/null 2>&1");
  Image snapshot;
  ASSERT_TRUE(WaitFor([&] {
    snapshot = ReadPicture(dir.path() + "/snap/0002.png", 640, 400);
    return !snapshot.rgb.empty();
  }));
  std::string mismatch;
  const auto found = [&] {
    const std::string shot = dir.path() + "/shot.png";
    if (std::system(("DISPLAY=" + display + " import -window root '" + shot + "' 2>/dev/null").c_str()) != 0) return false;
    const Image screen = ReadPicture(shot, 1280, 800);
    if (screen.rgb.empty()) return false;
    // Where the screen's first row begins, then every dot of it there.
    for (int y = 0; y + 400 <= screen.height; ++y) {
      for (int x = 0; x + 640 <= screen.width; ++x) {
        bool same = true;
        for (int dx = 0; dx < 640 && same; dx += 7) same = Near(screen.At(x + dx, y), snapshot.At(dx, 0), 6);
        if (!same) continue;
        int wrong = 0;
        for (int sy = 0; sy < 400; ++sy) {
          for (int sx = 0; sx < 640; ++sx) wrong += !Near(screen.At(x + sx, y + sy), snapshot.At(sx, sy), 6);
        }
        mismatch = std::to_string(wrong) + " of 256000 dots wrong at " + std::to_string(x) + "," + std::to_string(y);
        if (wrong == 0) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(WaitFor(found)) << (mismatch.empty() ? "the screen is nowhere in the window" : mismatch);
  x_clients::Stop(konsole);
  x_clients::Stop(xvfb);
}

INSTANTIATE_TEST_SUITE_P(Clients, RealTerminalTest,
                         ::testing::Values(Case{kXterm, 80, 24}, Case{kXtermCjk, 80, 25}, Case{kXtermC, 80, 25},
                                           Case{kXtermEucJp, 80, 25}, Case{kMlterm, 100, 30},
                                           Case{kKitty, 80, 24}, Case{kKitty, 100, 30}, Case{kKitty, 60, 20},
                                           Case{kMlterm, 132, 43}, Case{kXtermSixel, 80, 25},
                                           Case{kXtermSixel, 132, 43}, Case{kXtermSixel, 170, 56},
                                           // Too small for the whole screen, then large enough.
                                           Case{kXtermSixel, 70, 24, 132, 43},
                                           // Exactly 25 rows: each text row over its own band.
                                           Case{kXtermSixel, 80, 25, 0, 0, "BANDS"}, Case{kMltermSixel, 80, 25, 0, 0, "BANDS"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = std::string(info.param.client.name) + "_" + std::to_string(info.param.columns) +
                                              "x" + std::to_string(info.param.rows);
                           if (std::string(info.param.picture) != "LANDSCAP") name += std::string("_") + info.param.picture;
                           if (info.param.grownColumns > 0) {
                             name += "_grown_" + std::to_string(info.param.grownColumns) + "x" +
                                     std::to_string(info.param.grownRows);
                           }
                           return name;
                         });

}  // namespace
