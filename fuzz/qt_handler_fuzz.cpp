// The Qt image handler as QImageReader drives it, inside other people's
// programs: the size and the comment asked for before the picture, and
// every file either read or refused, the size asked for first matching the
// picture's.
#include <QBuffer>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mag_handler.h"

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (qInstallMessageHandler(Quiet), true);
  (void)quiet;
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  MagHandler handler;
  handler.setDevice(&buffer);
  if (!handler.canRead()) return 0;
  const QVariant announced = handler.option(QImageIOHandler::Size);
  handler.option(QImageIOHandler::Description);
  QImage image;
  if (handler.read(&image) && (image.isNull() || announced.toSize() != image.size())) std::abort();
  return 0;
}
