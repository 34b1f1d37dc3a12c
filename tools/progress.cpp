/*
 * Keeps a text bar on the current line of a stream and prints whole-line messages around it. Step,
 * Message and the destructor take mutex_ before they call Draw or Clear, which take no lock
 * themselves. drawn_ records whether a bar is on the line, so Clear writes nothing when there is
 * none.
 */
#include "progress.h"

namespace magtool {

namespace {
constexpr int kBarWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::ostream& stream, int total, bool shown) : stream_(stream), total_(total), shown_(shown) {}

Progress::~Progress() {
  std::lock_guard<std::mutex> lock(mutex_);
  Clear();
}

std::string Progress::BarLine(int done, int total, int width) {
  // With 3 of 8 done and width 40, 15 cells are filled.
  const int filled = total > 0 ? static_cast<int>(static_cast<long long>(done) * width / total) : width;
  std::string line = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  return line + std::to_string(done) + "/" + std::to_string(total);
}

void Progress::Step() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The last step draws whatever the interval.
  if (done_ == total_ || now - lastDraw_ >= kRedrawInterval) {
    lastDraw_ = now;
    Draw();
  }
}

void Progress::Message(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  stream_ << line << std::endl;  // each result shows when it is known
  if (shown_) Draw();
}

void Progress::Draw() {
  stream_ << "\r" << BarLine(done_, total_, kBarWidth) << std::flush;
  drawn_ = true;
}

// Erases the bar's line so that the next output starts on a clean line.
void Progress::Clear() {
  if (!drawn_) return;
  stream_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace magtool
