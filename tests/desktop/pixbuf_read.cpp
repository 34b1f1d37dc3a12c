// Reads pictures through gdk-pixbuf, as Eye of GNOME does, with the loader
// cache of GDK_PIXBUF_MODULE_FILE: each MAG file must give the pixels of
// the PNG beside it, and each bad file must fail with an error.
//   pixbuf_read [good MAG PNG]... [bad FILE]...
// Prints one line for each failed check; the exit status is the number of
// them (0: all passed).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;

void Fail(const char* file, const char* what) {
  std::printf("%s: %s\n", file, what);
  ++failures;
}

GdkPixbuf* Load(const char* path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
  if (error != nullptr) g_error_free(error);
  return pixbuf;
}

// The pixel (x, y) as red, green, blue.
const guchar* Pixel(GdkPixbuf* pixbuf, int x, int y) {
  return gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
}

void CheckGood(const char* mag, const char* png) {
  GdkPixbuf* have = Load(mag);
  GdkPixbuf* want = Load(png);
  if (have == nullptr || want == nullptr) {
    Fail(have == nullptr ? mag : png, "not read");
  } else if (gdk_pixbuf_get_width(have) != gdk_pixbuf_get_width(want) ||
             gdk_pixbuf_get_height(have) != gdk_pixbuf_get_height(want)) {
    Fail(mag, "another size than the PNG's");
  } else {
    bool same = true;
    for (int y = 0; same && y < gdk_pixbuf_get_height(have); ++y) {
      for (int x = 0; same && x < gdk_pixbuf_get_width(have); ++x) same = std::memcmp(Pixel(have, x, y), Pixel(want, x, y), 3) == 0;
    }
    if (!same) Fail(mag, "other pixels than the PNG's");
  }
  if (have != nullptr) g_object_unref(have);
  if (want != nullptr) g_object_unref(want);
}

void CheckBad(const char* file) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file, &error);
  if (pixbuf != nullptr) {
    Fail(file, "a bad file was read");
    g_object_unref(pixbuf);
  } else if (error == nullptr) {
    Fail(file, "no error");
  }
  if (error != nullptr) g_error_free(error);
}

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc;) {
    if (std::strcmp(argv[i], "good") == 0 && i + 2 < argc) {
      CheckGood(argv[i + 1], argv[i + 2]);
      i += 3;
    } else if (std::strcmp(argv[i], "bad") == 0 && i + 1 < argc) {
      CheckBad(argv[i + 1]);
      i += 2;
    } else {
      return 100;
    }
  }
  return failures;
}
