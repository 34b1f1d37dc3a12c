// libpng, loaded when a PNG file is first read instead of at every start,
// as the archive libraries are (see src/containers/libarchive_loader):
// `mag` writes its PNG files with the codec's own chunk writer and
// libdeflate, and reads PNG files only in `frompng`, yet linked directly
// libpng cost every run of `mag`, a thumbnailer's included, about 0.14 ms
// of loading, some 7% of converting one picture. The functions
// the PNG reader calls are defined here under libpng's own names and forward
// to the system's shared library, so the reader's code stays plain libpng
// and the library still gets Debian's updates. Without the library no read
// struct is made and no file reads as a PNG file. A call the reader adds
// needs one line below.
#include <dlfcn.h>
#include <png.h>

#include <cstdlib>

namespace {

void* Library() {
  static void* const handle = dlopen(ZEDEZO_LIBPNG_SONAME, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class Function>
Function* Find(const char* name) {
  void* const handle = Library();
  return handle != nullptr ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

#define ZEDEZO_FORWARD(result, name, failure, parameters, arguments) \
  extern "C" result name parameters {                                 \
    static auto* const function = Find<result parameters>(#name);     \
    return function != nullptr ? function arguments : failure;        \
  }
// A call with no result, made only on a struct the library made.
#define ZEDEZO_FORWARD_VOID(name, parameters, arguments)          \
  extern "C" void name parameters {                               \
    static auto* const function = Find<void parameters>(#name);   \
    if (function != nullptr) function arguments;                  \
  }
// A call that does not return: it reaches the library, whose struct it is.
#define ZEDEZO_FORWARD_NORETURN(name, parameters, arguments)      \
  extern "C" void name parameters {                               \
    static auto* const function = Find<void parameters>(#name);   \
    if (function != nullptr) function arguments;                  \
    std::abort();                                                 \
  }

ZEDEZO_FORWARD(int, png_sig_cmp, 1, (png_const_bytep sig, size_t start, size_t count), (sig, start, count))
ZEDEZO_FORWARD(png_structp, png_create_read_struct, nullptr,
               (png_const_charp version, png_voidp errorPointer, png_error_ptr onError, png_error_ptr onWarning),
               (version, errorPointer, onError, onWarning))
ZEDEZO_FORWARD(png_infop, png_create_info_struct, nullptr, (png_const_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_destroy_read_struct, (png_structpp png, png_infopp info, png_infopp endInfo),
                    (png, info, endInfo))
ZEDEZO_FORWARD(jmp_buf*, png_set_longjmp_fn, nullptr,
               (png_structrp png, png_longjmp_ptr longjmpFunction, size_t jmpBufSize), (png, longjmpFunction, jmpBufSize))
ZEDEZO_FORWARD_NORETURN(png_longjmp, (png_const_structrp png, int value), (png, value))
ZEDEZO_FORWARD_NORETURN(png_error, (png_const_structrp png, png_const_charp message), (png, message))
ZEDEZO_FORWARD(png_voidp, png_get_error_ptr, nullptr, (png_const_structrp png), (png))
ZEDEZO_FORWARD(png_voidp, png_get_io_ptr, nullptr, (png_const_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_set_read_fn, (png_structrp png, png_voidp io, png_rw_ptr read), (png, io, read))
ZEDEZO_FORWARD_VOID(png_set_user_limits, (png_structrp png, png_uint_32 widthMax, png_uint_32 heightMax),
                    (png, widthMax, heightMax))
ZEDEZO_FORWARD_VOID(png_set_chunk_malloc_max, (png_structrp png, png_alloc_size_t most), (png, most))
ZEDEZO_FORWARD_VOID(png_read_info, (png_structrp png, png_inforp info), (png, info))
ZEDEZO_FORWARD(png_uint_32, png_get_image_width, 0, (png_const_structrp png, png_const_inforp info), (png, info))
ZEDEZO_FORWARD(png_uint_32, png_get_image_height, 0, (png_const_structrp png, png_const_inforp info), (png, info))
ZEDEZO_FORWARD(png_byte, png_get_color_type, 0, (png_const_structrp png, png_const_inforp info), (png, info))
ZEDEZO_FORWARD(png_uint_32, png_get_PLTE, 0, (png_const_structrp png, png_inforp info, png_colorp* palette, int* count),
               (png, info, palette, count))
ZEDEZO_FORWARD(png_uint_32, png_get_tRNS, 0,
               (png_const_structrp png, png_inforp info, png_bytep* alpha, int* count, png_color_16p* colour),
               (png, info, alpha, count, colour))
ZEDEZO_FORWARD_VOID(png_set_packing, (png_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_set_expand, (png_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_set_strip_16, (png_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_set_gray_to_rgb, (png_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_set_filler, (png_structrp png, png_uint_32 filler, int flags), (png, filler, flags))
ZEDEZO_FORWARD(int, png_set_interlace_handling, 1, (png_structrp png), (png))
ZEDEZO_FORWARD_VOID(png_read_update_info, (png_structrp png, png_inforp info), (png, info))
ZEDEZO_FORWARD(size_t, png_get_rowbytes, 0, (png_const_structrp png, png_const_inforp info), (png, info))
ZEDEZO_FORWARD_VOID(png_read_row, (png_structrp png, png_bytep row, png_bytep displayRow), (png, row, displayRow))
ZEDEZO_FORWARD_VOID(png_read_end, (png_structrp png, png_inforp info), (png, info))
