// Reads pictures through QImageReader, as Gwenview and the other Qt viewers
// do, with only the plug-in directory given: each MAG or MKI file must give the
// pixels of the PNG beside it, its size before decoding, and its comment as
// text; each bad file must fail with an error.
//   qt_read PLUGIN_DIR [good MAG PNG]... [comment MAG PNG TEXT]... [bad FILE]...
// Prints one line for each failed check; the exit status is the number of
// them (0: all passed).
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;

void Fail(const QString& file, const char* what) {
  std::printf("%s: %s\n", qPrintable(file), what);
  ++failures;
}

void CheckGood(const QString& mag, const QString& png, const QString& wantComment) {
  QImageReader reader(mag);
  // The format is named by the file's extension, in lower case.
  const QByteArray format = mag.section(QLatin1Char('.'), -1).toLower().toLatin1();
  if (reader.format() != format) Fail(mag, "not taken as the format of its name (mag, mki, pi)");
  const QSize announced = reader.size();
  const QString comment = reader.text(QStringLiteral("Comment"));
  QImage image = reader.read();
  if (image.isNull()) {
    Fail(mag, "not read");
    return;
  }
  if (announced != image.size()) Fail(mag, "the size before reading differs from the picture's");
  // QImageReader gives its texts with runs of blanks made one.
  if (comment != image.text(QStringLiteral("Comment")).simplified()) {
    Fail(mag, "the comment differs before and after reading");
  }
  if (!wantComment.isEmpty() && comment != wantComment) Fail(mag, "another comment");
  QImage want(png);
  if (want.isNull()) {
    Fail(png, "the PNG does not read");
    return;
  }
  image = image.convertToFormat(QImage::Format_RGB888);
  want = want.convertToFormat(QImage::Format_RGB888);
  if (image.size() != want.size()) {
    Fail(mag, "another size than the PNG's");
    return;
  }
  for (int y = 0; y < image.height(); ++y) {
    if (std::memcmp(image.constScanLine(y), want.constScanLine(y), 3 * static_cast<size_t>(image.width())) != 0) {
      Fail(mag, "other pixels than the PNG's");
      return;
    }
  }
}

void CheckBad(const QString& file) {
  QImageReader reader(file, "mag");
  const QImage image = reader.read();
  if (!image.isNull()) Fail(file, "a bad file was read");
  if (reader.error() == QImageReader::UnknownError && reader.errorString().isEmpty()) Fail(file, "no error");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 100;
  // Only the staged plug-ins, never ones installed on the system.
  QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(argv[1])});
  QCoreApplication application(argc, argv);
  if (!QImageReader::supportedImageFormats().contains("mag")) Fail(QString::fromLocal8Bit(argv[1]), "no mag format");
  for (int i = 2; i < argc;) {
    if (std::strcmp(argv[i], "good") == 0 && i + 2 < argc) {
      CheckGood(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]), {});
      i += 3;
    } else if (std::strcmp(argv[i], "comment") == 0 && i + 3 < argc) {
      CheckGood(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]), QString::fromUtf8(argv[i + 3]));
      i += 4;
    } else if (std::strcmp(argv[i], "bad") == 0 && i + 1 < argc) {
      CheckBad(QString::fromLocal8Bit(argv[i + 1]));
      i += 2;
    } else {
      return 100;
    }
  }
  return failures;
}
