#include "mag_comment_bound.h"

#include <algorithm>
#include <string_view>

#include "stored_tree.h"

namespace platform {

namespace {

constexpr uint64_t kMostCommentBytes = containers::kMostStoredCommentBytes;
// "MAKI0": MAG files and the older MAKI01 ones alike begin so.
constexpr std::string_view kMagSignature = "MAKI0";
constexpr char kCommentEnd = 0x1A;

// Reads through to the volume's file, watching the first read for the
// signature and, while the comment lasts, each read for its end.
class CommentBoundFile : public VolumeFile {
 public:
  explicit CommentBoundFile(std::unique_ptr<VolumeFile> file) : file_(std::move(file)) {}

  int64_t Read(void* buffer, size_t count) override {
    if (state_ == State::kInComment) count = static_cast<size_t>(std::min<uint64_t>(count, kMostCommentBytes - offset_));
    if (count == 0) return 0;
    const int64_t got = file_->Read(buffer, count);
    if (got <= 0) return got;
    Follow(std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(got)));
    offset_ += static_cast<uint64_t>(got);
    return got;
  }

 private:
  enum class State { kStart, kInComment, kPast };

  void Follow(std::string_view bytes) {
    if (state_ == State::kStart) state_ = offset_ == 0 && bytes.starts_with(kMagSignature) ? State::kInComment : State::kPast;
    if (state_ == State::kInComment && bytes.find(kCommentEnd) != std::string_view::npos) state_ = State::kPast;
  }

  std::unique_ptr<VolumeFile> file_;
  uint64_t offset_ = 0;
  State state_ = State::kStart;
};

}  // namespace

std::unique_ptr<VolumeFile> BoundMagComment(std::unique_ptr<VolumeFile> file) {
  if (!file) return nullptr;
  return std::make_unique<CommentBoundFile>(std::move(file));
}

}  // namespace platform
