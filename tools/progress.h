// A progress bar for batches on a terminal: one line on standard error,
// redrawn at most a few times a second, that messages print around. Off, it
// only passes the messages on. Safe to use from several threads.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

namespace magtool {

class Progress {
 public:
  // shown: draw the bar (the caller decides: a terminal and a batch).
  Progress(std::ostream& stream, int total, bool shown);
  ~Progress();

  void Step();  // one more item done
  void Message(const std::string& line);  // a whole line, without its line end

  // The bar's line for done of total items, width characters of bar.
  static std::string BarLine(int done, int total, int width);

 private:
  void Draw();
  void Clear();

  std::ostream& stream_;
  int total_;
  bool shown_;
  int done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::mutex mutex_;
};

}  // namespace magtool
