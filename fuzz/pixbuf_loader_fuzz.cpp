// The gdk-pixbuf loader as gdk-pixbuf drives it, inside other people's
// programs: the input arrives in two pieces (split where its first byte
// says), and every file either gives a picture or fails with an error.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer seen) {
  *static_cast<int*>(seen) = gdk_pixbuf_get_width(pixbuf) * gdk_pixbuf_get_height(pixbuf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GdkPixbufModule module = [] {
    GdkPixbufModule filled{};
    fill_vtable(&filled);
    return filled;
  }();
  int pixels = 0;
  GError* error = nullptr;
  gpointer context = module.begin_load(nullptr, Prepared, nullptr, &pixels, &error);
  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  bool ok = module.load_increment(context, data, static_cast<guint>(split), &error) &&
            module.load_increment(context, data + split, static_cast<guint>(size - split), &error);
  ok = module.stop_load(context, ok ? &error : nullptr) && ok;
  // Success gives a picture; failure gives an error, never neither.
  if (ok != (pixels > 0) || ok == (error != nullptr)) std::abort();
  if (error != nullptr) g_error_free(error);
  return 0;
}
