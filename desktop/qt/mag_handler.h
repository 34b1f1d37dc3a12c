// Reading the pictures of the codec's format table through QImageReader: the picture as `mag topng`
// writes it, its size from the header alone, and the comment as the text
// "Comment".
#pragma once

#include <QByteArray>
#include <QImageIOHandler>

class MagHandler : public QImageIOHandler {
 public:
  bool canRead() const override;
  bool read(QImage* image) override;
  QVariant option(ImageOption option) const override;
  bool supportsOption(ImageOption option) const override;

  // Whether the device's next bytes begin a picture of the table, without
  // reading them.
  static bool CanRead(QIODevice* device);
  // Whether the format name (a file name extension) is one of the table's.
  static bool Handles(const QByteArray& format);

 private:
  // The device's bytes from where reading starts, read once.
  const QByteArray& Bytes() const;

  mutable QByteArray bytes_;
  mutable bool fetched_ = false;  // bytes_ holds them
  bool done_ = false;             // the picture has been read

};
