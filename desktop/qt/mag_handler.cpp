/*
 * Lets Qt's image reader load the table's formats through mag_image. The size, the comment and the
 * pixels all come from one copy of the file, which Bytes() fetches on first use and keeps in
 * bytes_. Once fetched_ is set, canRead() judges that copy instead of the device, and done_, set
 * by read(), makes it report no further picture.
 */
#include "mag_handler.h"

#include <QImage>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstring>
#include <string>

#include "mag_image.h"

namespace {

// Enough of the file's start for every format's signature.
constexpr int kSignaturePeek = 256;

const uint8_t* Data(const QByteArray& bytes) { return reinterpret_cast<const uint8_t*>(bytes.constData()); }

}  // namespace

bool MagHandler::Handles(const QByteArray& format) {
  // The comparison is exact, so a format name in another letter case than the table's is not
  // matched.
  for (const codec::PictureFormat* row : codec::PictureFormats()) {
    for (std::string_view extension : row->extensions) {
      if (format == QByteArray(extension.data(), static_cast<int>(extension.size()))) return true;
    }
  }
  return false;
}

bool MagHandler::CanRead(QIODevice* device) {
  if (device == nullptr) return false;
  // Peeking leaves the device's position alone, so other handlers can still test the same bytes.
  const QByteArray start = device->peek(kSignaturePeek);
  return mag_image::HasSignature(Data(start), static_cast<size_t>(start.size()));
}

bool MagHandler::canRead() const {
  // After a fetch a sequential device has been drained, so only the kept copy can still show the
  // signature.
  const bool signature =
      fetched_ ? mag_image::HasSignature(Data(bytes_), static_cast<size_t>(bytes_.size())) : CanRead(device());
  if (done_ || !signature) return false;
  const QByteArray start = fetched_ ? bytes_.left(kSignaturePeek) : device()->peek(kSignaturePeek);
  const codec::PictureFormat& format = mag_image::FormatOf(Data(start), static_cast<size_t>(start.size()));
  // The format is reported under the first extension of its row, so every row needs at least one.
  setFormat(QByteArray(format.extensions.front().data(), static_cast<int>(format.extensions.front().size())));
  return true;
}

const QByteArray& MagHandler::Bytes() const {
  if (!fetched_ && device() != nullptr) {
    // The whole file, as the decoder needs it; peeked where the device can
    // seek, so that asking for the size leaves it where read() starts.
    bytes_ = device()->isSequential() ? device()->readAll() : device()->peek(device()->size() - device()->pos());
    // Without a device the flag stays unset, so a later call can still fetch.
    fetched_ = true;
  }
  return bytes_;
}

bool MagHandler::read(QImage* image) {
  const QByteArray& bytes = Bytes();
  codec::RgbaImage rgba;
  std::string error;
  const bool decoded = mag_image::Decode(Data(bytes), static_cast<size_t>(bytes.size()), &rgba, &error);
  // A seekable device was only peeked, so it is moved past the picture here: from position 100
  // with 5000 bytes fetched, to 5100. A sequential one was already consumed by readAll().
  if (device() != nullptr && !device()->isSequential()) device()->seek(device()->pos() + bytes.size());
  // Set before the result is looked at, so a failed decode also ends canRead() and a reading loop
  // stops.
  done_ = true;
  if (!decoded) {
    qWarning("%s: %s", mag_image::KindOf(Data(bytes), static_cast<size_t>(bytes.size())), error.c_str());
    return false;
  }
  QImage picture(rgba.width, rgba.height, QImage::Format_RGB888);
  if (picture.isNull()) return false;
  for (int y = 0; y < rgba.height; ++y) {
    const uint8_t* from = rgba.bytes.get() + 4 * static_cast<size_t>(y) * rgba.width;
    // QImage pads its rows to four bytes, so each row's start must be asked for: 641 pixels take
    // 1923 bytes but rows lie 1924 apart. The source rows have no padding, and their alpha byte is
    // dropped.
    uchar* to = picture.scanLine(y);
    for (int x = 0; x < rgba.width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  const std::string comment = mag_image::CommentText(Data(bytes), static_cast<size_t>(bytes.size()));
  if (!comment.empty()) picture.setText(QStringLiteral("Comment"), QString::fromStdString(comment));
  *image = picture;
  return true;
}

QVariant MagHandler::option(ImageOption option) const {
  const QByteArray& bytes = Bytes();
  switch (option) {
    case Size: {
      int width = 0, height = 0;
      std::string error;
      // An invalid QVariant tells Qt that the size is unknown.
      if (!mag_image::ReadSize(Data(bytes), static_cast<size_t>(bytes.size()), &width, &height, &error)) return {};
      return QSize(width, height);
    }
    case Description: {
      // QImageReader::text() reads "key: value" pairs parted by blank lines.
      const std::string comment = mag_image::CommentText(Data(bytes), static_cast<size_t>(bytes.size()));
      if (comment.empty()) return {};
      return QString(QStringLiteral("Comment: ") + QString::fromStdString(comment));
    }
    case ImageFormat: return QImage::Format_RGB888;
    default: return {};
  }
}

bool MagHandler::supportsOption(ImageOption option) const {
  // Keep this list in step with the cases option() answers.
  return option == Size || option == Description || option == ImageFormat;
}
