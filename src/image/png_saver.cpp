/*
 * Encodes grey and colour images as PNG through libpng, sending the bytes to an Output. Each
 * saveImage overload checks that its image is initialized and hands save a function that fills one
 * row; save runs encode, which reuses a single row buffer for the whole image while libpng pushes
 * compressed bytes out through writeBytes. An error inside libpng jumps back into encode, which
 * frees what it holds and returns a code. Only then does save turn that code into an exception, so
 * none is thrown across libpng's frames.
 */
#include "image/png_saver.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/exception.h"
#include "image/colour_image.h"
#include "image/png_callback_state.h"
#include "image/png_error.h"
#include "io/output.h"

namespace varlo {

namespace {

// Plain data shared with the libpng callbacks (see PngCallbackState).
struct WriteState {
  PngCallbackState callbacks;
  Output *output;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  WriteState *state = static_cast<WriteState *>(png_get_io_ptr(png));
  state->callbacks.runStream(png, [&] {
    // The length is passed on as an int, so a larger one is refused before the cast could change
    // it.
    if (length > static_cast<png_size_t>(INT_MAX)) throw IOException("PNG write too large");
    state->output->write(data, static_cast<int>(length));
  });
}

// The output is flushed by its owner; libpng's default flush would take the I/O pointer for a
// FILE*.
void flushNothing(png_structp) {}

enum class EncodeResult { Ok, NoWriteStruct, NoInfoStruct, Failed };

// Writes `width` x `height` RGB pixels; `fillRow(y, row)` puts row y's 3 * width bytes into
// `row`. It must not throw: it runs between libpng calls that longjmp.
template <typename FillRow>
EncodeResult encode(WriteState *state, png_uint_32 width, png_uint_32 height,
                    const FillRow &fillRow) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state->callbacks, &PngCallbackState::onError,
                              &PngCallbackState::onWarning);
  if (png == nullptr) return EncodeResult::NoWriteStruct;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return EncodeResult::NoInfoStruct;
  }
  // Allocated before setjmp, so the error branch finds the pointer already set and can free it,
  // null included.
  png_bytep volatile row = static_cast<png_bytep>(std::malloc(static_cast<size_t>(width) * 3));
  if (setjmp(png_jmpbuf(png)) != 0) {
    std::free(row);
    png_destroy_write_struct(&png, &info);
    return EncodeResult::Failed;
  }
  // Tested only now because png_error needs the jump target that setjmp has just set.
  if (row == nullptr) png_error(png, "out of memory");
  png_set_write_fn(png, state, &writeBytes, &flushNothing);
  // Without interlacing, one pass over the rows from top to bottom completes the image.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; y++) {
    fillRow(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  std::free(row);
  png_destroy_write_struct(&png, &info);
  return EncodeResult::Ok;
}

template <typename FillRow>
void save(Output &output, int width, int height, const FillRow &fillRow) {
  // The state lives outside encode, so the error text can still be read after the jump and the
  // clean-up.
  WriteState state;
  state.output = &output;
  switch (
      encode(&state, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), fillRow)) {
    case EncodeResult::Ok:
      return;
    case EncodeResult::NoWriteStruct:
      throw Exception("Error creating png write struct");
    case EncodeResult::NoInfoStruct:
      throw Exception("Error creating png info struct");
    case EncodeResult::Failed:
      raisePngError("%s", state.callbacks.error);
  }
}

}  // namespace

PngSaver::PngSaver(Output &output) : _output(output) {}

void PngSaver::saveImage(const Image &image) {
  if (!image.isInit()) throw LogicException("uninitialized image");
  const size_t width = static_cast<size_t>(image.getWidth());
  const unsigned char *pixels = image.pixels();
  save(_output, image.getWidth(), image.getHeight(), [&](png_uint_32 y, png_bytep row) {
    const unsigned char *source = pixels + y * width;
    // Pixel x fills bytes 3x to 3x + 2: a grey of 200 at x = 2 sets bytes 6, 7 and 8.
    for (size_t x = 0; x < width; x++) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = source[x];
  });
}

void PngSaver::saveImage(const ColourImage &image) {
  if (!image.isInit()) throw LogicException("uninitialized image");
  // Source rows follow each other without padding: at width 5 the stride is 15 and row 2 starts at
  // byte 30.
  const size_t stride = 3 * static_cast<size_t>(image.getWidth());
  const unsigned char *pixels = image.rgb();
  save(_output, image.getWidth(), image.getHeight(),
       [&](png_uint_32 y, png_bytep row) { std::memcpy(row, pixels + y * stride, stride); });
}

}  // namespace varlo
