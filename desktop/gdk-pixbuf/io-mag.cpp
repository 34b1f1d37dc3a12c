// The gdk-pixbuf loader for the pictures of the codec's format table (MAG,
// the older MAKI01, ...), so that Eye of GNOME, the other GTK viewers and the
// GNOME thumbnailer read them: one loader for every type, as they share the
// decoders' library; its signatures, types and extensions are the table's. Loading is incremental as
// gdk-pixbuf asks: the pieces are gathered, and the whole file is decoded
// when it ends, as the decoder needs the palette and all three data areas.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstring>
#include <string>
#include <vector>

#include "mag_image.h"
#include "picture_format.h"

namespace {

struct LoadContext {
  GdkPixbufModuleSizeFunc sizeFunc;
  GdkPixbufModulePreparedFunc preparedFunc;
  GdkPixbufModuleUpdatedFunc updatedFunc;
  gpointer userData;
  std::vector<uint8_t> bytes;
};

void Fail(GError** error, const std::vector<uint8_t>& bytes, const std::string& reason) {
  g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "%s: %s",
              mag_image::KindOf(bytes.data(), bytes.size()), reason.c_str());
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** /*error*/) {
  return new LoadContext{sizeFunc, preparedFunc, updatedFunc, userData, {}};
}

gboolean LoadIncrement(gpointer data, const guchar* buffer, guint size, GError** error) {
  LoadContext* context = static_cast<LoadContext*>(data);
  try {
    context->bytes.insert(context->bytes.end(), buffer, buffer + size);
  } catch (const std::bad_alloc&) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "MAG picture: not enough memory");
    return FALSE;
  }
  return TRUE;
}

// Copies the decoded RGBA rows into a pixbuf of RGB rows.
GdkPixbuf* PixbufOf(const codec::RgbaImage& image) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height);
  if (pixbuf == nullptr) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = image.bytes.get() + 4 * static_cast<size_t>(y) * image.width;
    guchar* to = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  return pixbuf;
}

gboolean StopLoad(gpointer data, GError** error) {
  LoadContext* context = static_cast<LoadContext*>(data);
  codec::RgbaImage image;
  std::string reason;
  const bool decoded = mag_image::Decode(context->bytes.data(), context->bytes.size(), &image, &reason);
  gboolean result = FALSE;
  if (!decoded) {
    Fail(error, context->bytes, reason);
  } else {
    int width = image.width, height = image.height;
    // The size function may ask for the size alone, with a zero size back.
    if (context->sizeFunc != nullptr) context->sizeFunc(&width, &height, context->userData);
    if (width == 0 || height == 0) {
      result = TRUE;
    } else if (GdkPixbuf* pixbuf = PixbufOf(image)) {
      if (context->preparedFunc != nullptr) context->preparedFunc(pixbuf, nullptr, context->userData);
      if (context->updatedFunc != nullptr) context->updatedFunc(pixbuf, 0, 0, image.width, image.height, context->userData);
      g_object_unref(pixbuf);
      result = TRUE;
    } else {
      g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "MAG picture: not enough memory");
    }
  }
  delete context;
  return result;
}

// What gdk-pixbuf is told of the loader, from the format table: each
// format's signatures (at the start, and behind a MacBinary header: byte 0
// zero, byte 1 not, the signature at 128), MIME type and extensions, each
// list ended by a null.
struct LoaderInfo {
  std::vector<std::string> strings;  // the patterns' and names' own storage
  std::vector<GdkPixbufModulePattern> signatures;
  std::vector<const gchar*> mimeTypes;
  std::vector<const gchar*> extensions;
  std::string description;
};

LoaderInfo LoaderInfoOfTable() {
  LoaderInfo loader;
  const auto formats = codec::PictureFormats();
  for (const codec::PictureFormat* format : formats) {
    for (std::string_view signature : format->signatures) {
      loader.strings.emplace_back(signature);
      loader.strings.push_back(std::string(128, '-') + std::string(signature));
      loader.strings.push_back("zn" + std::string(126, 'x') + std::string(signature.size(), ' '));
    }
    loader.strings.emplace_back(format->mimeType);
    for (std::string_view extension : format->extensions) loader.strings.emplace_back(extension);
  }
  auto next = loader.strings.begin();
  for (const codec::PictureFormat* format : formats) {
    for (size_t i = 0; i < format->signatures.size(); ++i, next += 3) {
      loader.signatures.push_back({next->data(), nullptr, 100});
      loader.signatures.push_back({next[1].data(), next[2].data(), 100});
    }
    loader.mimeTypes.push_back((next++)->c_str());
    for (size_t i = 0; i < format->extensions.size(); ++i) loader.extensions.push_back((next++)->c_str());
  }
  loader.signatures.push_back({nullptr, nullptr, 0});
  loader.mimeTypes.push_back(nullptr);
  loader.extensions.push_back(nullptr);
  loader.description = codec::FormatNames() + " picture (PC-98)";
  return loader;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  static const LoaderInfo loader = LoaderInfoOfTable();
  info->name = const_cast<gchar*>("mag");
  info->signature = const_cast<GdkPixbufModulePattern*>(loader.signatures.data());
  info->description = const_cast<gchar*>(loader.description.c_str());
  info->mime_types = const_cast<gchar**>(loader.mimeTypes.data());
  info->extensions = const_cast<gchar**>(loader.extensions.data());
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("other");
}

}  // extern "C"
