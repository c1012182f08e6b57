#ifndef VARLO_IMAGE_PNG_CALLBACK_STATE_H
#define VARLO_IMAGE_PNG_CALLBACK_STATE_H

#include <png.h>

#include <cstdio>
#include <exception>

namespace varlo {

// What the libpng callbacks of one read or write hand back to the loader or the saver. libpng
// reports errors by a longjmp, so this is plain data: nothing that crosses its frames may own
// resources or have a destructor.
struct PngCallbackState {
  static constexpr int kTextSize = 256;

  char error[kTextSize] = {};
  // Set when our own stream failed: its reason is kept rather than libpng's restatement of it.
  bool streamFailed = false;

  void record(const char *text) { std::snprintf(error, kTextSize, "%s", text); }

  // Runs an operation on our own stream inside a libpng callback. A failure is recorded and
  // reported to libpng only after the handler has finished, so no exception object is left
  // alive across the jump.
  template <typename Operation>
  void runStream(png_structp png, Operation operation) {
    bool failed = false;
    try {
      operation();
    } catch (const std::exception &e) {
      record(e.what());
      failed = true;
    } catch (...) {
      record("unknown stream failure");
      failed = true;
    }
    if (failed) {
      streamFailed = true;
      png_error(png, "stream failed");
    }
  }

  // Error and warning handlers in place of libpng's own, which print to the host's standard
  // error. The error pointer registered with libpng is the state itself.
  static void onError(png_structp png, png_const_charp message) {
    PngCallbackState *state = static_cast<PngCallbackState *>(png_get_error_ptr(png));
    if (!state->streamFailed) state->record(message);
    png_longjmp(png, 1);
  }
  static void onWarning(png_structp, png_const_charp) {}
};

}  // namespace varlo

#endif
