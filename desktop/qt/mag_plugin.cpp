// The Qt image-format plug-in for the pictures of the codec's format table
// (Qt 5 and Qt 6 from this one source), so that Gwenview, nomacs, Dolphin's
// previews and any QImageReader read them.
#include <QImageIOPlugin>

#include "mag_handler.h"

class MagPlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "mag.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
    if (MagHandler::Handles(format)) return CanRead;
    if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
    return device->isReadable() && MagHandler::CanRead(device) ? CanRead : Capabilities();
  }

  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
    QImageIOHandler* handler = new MagHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
  }
};

#include "mag_plugin.moc"
