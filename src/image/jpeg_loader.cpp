#include "image/jpeg_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

// jpeglib.h needs the standard types declared before it.
#include <jpeglib.h>
// jerror.h's message table depends on the version that jpeglib.h defines.
#include <jerror.h>

#include "core/exception.h"
#include "image/grey_conversion.h"
#include "io/scanner.h"

namespace varlo {

namespace {

constexpr int kChunkSize = 64 * 1024;
// A progressive file may hold any number of scans, each of which costs a pass over the whole
// coefficient buffer: a few hundred bytes can ask for hours of work. Real encoders write ten.
constexpr int kMaxScans = 500;
// libjpeg's working memory (the coefficient buffer of a progressive file is the big one): with
// no backing store, a request beyond this fails instead of being granted.
constexpr long kMaxWorkingMemory = 384L * 1024 * 1024;

// What the libjpeg callbacks share with the loader. libjpeg reports errors through error_exit,
// which must not return; it jumps back to the loader, so this is plain data and nothing that
// lives across the jump may own resources.
struct JpegState {
  jpeg_error_mgr errors;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  Scanner *scanner;
  JOCTET buffer[kChunkSize];
  char message[JMSG_LENGTH_MAX + 64];
};

JpegState *stateOf(j_common_ptr cinfo) { return static_cast<JpegState *>(cinfo->client_data); }

[[noreturn]] void fail(j_common_ptr cinfo) { std::longjmp(stateOf(cinfo)->jump, 1); }

void onError(j_common_ptr cinfo) {
  JpegState *state = stateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, state->message);
  fail(cinfo);
}

// Warnings that mean the pixels are wrong: the data ended early or does not decode. The others
// (extra bytes between markers, an unusual header version) leave a correct picture.
bool damagesPixels(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_HIT_MARKER:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

// libjpeg's own handler prints to standard error; trace messages are dropped and the warnings
// that damage the picture end the load.
void onMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && damagesPixels(cinfo->err->msg_code)) onError(cinfo);
}

void onProgress(j_common_ptr cinfo) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->progressive_mode && d->input_scan_number > kMaxScans) {
    std::snprintf(stateOf(cinfo)->message, sizeof stateOf(cinfo)->message,
                  "more than %d progressive scans", kMaxScans);
    fail(cinfo);
  }
}

void initSource(j_decompress_ptr) {}

// Reads the next chunk from the scanner. A scanner failure is recorded and reported to libjpeg
// only after the handler has finished, so that no exception object is left alive across the
// jump.
boolean fillInput(j_decompress_ptr cinfo) {
  JpegState *state = stateOf(reinterpret_cast<j_common_ptr>(cinfo));
  int count = 0;
  bool failed = false;
  try {
    count = std::min(kChunkSize, state->scanner->length() - state->scanner->tell());
    if (count > 0) state->scanner->read(count, state->buffer);
  } catch (const std::exception &e) {
    std::snprintf(state->message, sizeof state->message, "%s", e.what());
    failed = true;
  }
  if (failed) fail(reinterpret_cast<j_common_ptr>(cinfo));
  if (count <= 0) {
    // The warning fails the load (see damagesPixels).
    WARNMS(cinfo, JWRN_JPEG_EOF);
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
  }
  cinfo->src->next_input_byte = state->buffer;
  cinfo->src->bytes_in_buffer = static_cast<size_t>(count);
  return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr *source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    fillInput(cinfo);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void termSource(j_decompress_ptr) {}

// Adobe's encoders store CMYK inverted (0 is full ink); others store it plainly.
unsigned char cmykToGrey(const JSAMPLE *p, bool inverted) {
  double c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) {
    c = 255 - c;
    m = 255 - m;
    y = 255 - y;
    k = 255 - k;
  }
  return lumaOf(c * k / 255.0, m * k / 255.0, y * k / 255.0);
}

enum class DecodeResult { Ok, Failed, BadSize, Unsupported };

// Decodes into `image`; on failure the reason is in state.message (Failed) or the header sizes
// are in `width` and `height` (BadSize).
DecodeResult decode(JpegState &state, jpeg_decompress_struct &cinfo, Image &image,
                    JDIMENSION &width, JDIMENSION &height) {
  if (setjmp(state.jump) != 0) return DecodeResult::Failed;
  jpeg_read_header(&cinfo, TRUE);
  width = cinfo.image_width;
  height = cinfo.image_height;
  if (width == 0 || height == 0 || static_cast<long long>(width) * height > Image::kMaxPixels)
    return DecodeResult::BadSize;
  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      return DecodeResult::Unsupported;
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != width || cinfo.output_height != height) return DecodeResult::BadSize;
  image.init(static_cast<int>(width), static_cast<int>(height));
  JSAMPARRAY row =
      (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                 width * static_cast<JDIMENSION>(cinfo.output_components), 1);
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, row, 1);
    unsigned char *target = image.pixels() + static_cast<size_t>(y) * width;
    if (cmyk) {
      for (JDIMENSION x = 0; x < width; x++) target[x] = cmykToGrey(row[0] + 4 * x, inverted);
    } else {
      std::memcpy(target, row[0], width);
    }
  }
  jpeg_finish_decompress(&cinfo);
  return DecodeResult::Ok;
}

}  // namespace

JpegLoader::JpegLoader(Scanner &scanner) : _scanner(scanner) {}

void JpegLoader::loadImage(Image &image) {
  if (image.isInit()) throw LogicException("Initialization of uncleared image");
  // Large (a 64 KiB read buffer): on the heap, not the stack of the host's thread.
  std::unique_ptr<JpegState> state(new JpegState());
  state->scanner = &_scanner;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&state->errors);
  state->errors.error_exit = &onError;
  state->errors.emit_message = &onMessage;
  cinfo.client_data = state.get();
  if (setjmp(state->jump) != 0) {
    // Only jpeg_create_decompress can get here: it fails when out of memory.
    jpeg_destroy_decompress(&cinfo);
    throw IOException("JPEG: %s", state->message);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
  state->source.init_source = &initSource;
  state->source.fill_input_buffer = &fillInput;
  state->source.skip_input_data = &skipInput;
  state->source.resync_to_restart = &jpeg_resync_to_restart;
  state->source.term_source = &termSource;
  cinfo.src = &state->source;
  state->progress.progress_monitor = &onProgress;
  cinfo.progress = &state->progress;

  JDIMENSION width = 0, height = 0;
  DecodeResult result;
  try {
    result = decode(*state, cinfo, image, width, height);
  } catch (...) {
    // Image::init out of memory: no libjpeg frame is on the stack then.
    jpeg_destroy_decompress(&cinfo);
    image.clear();
    throw;
  }
  const int colourSpace = cinfo.jpeg_color_space;
  jpeg_destroy_decompress(&cinfo);
  if (result == DecodeResult::Ok) return;
  image.clear();
  switch (result) {
    case DecodeResult::BadSize:
      throw IOException(
          "JPEG image of %lu x %lu pixels is empty or larger than the limit of %lld pixels",
          static_cast<unsigned long>(width), static_cast<unsigned long>(height), Image::kMaxPixels);
    case DecodeResult::Unsupported:
      throw IOException("JPEG colour space %d is not supported", colourSpace);
    default:
      throw IOException("JPEG: %s", state->message);
  }
}

}  // namespace varlo
