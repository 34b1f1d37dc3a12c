// The exit statuses every subcommand shares.
#pragma once

namespace magtool {

inline constexpr int kExitAllWorked = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitAllFailedOrWrongCall = 2;

inline int BatchStatus(int files, int failed) {
  if (failed == 0) return kExitAllWorked;
  return failed == files ? kExitAllFailedOrWrongCall : kExitSomeFailed;
}

}  // namespace magtool
