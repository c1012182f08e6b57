/*
 * varlo_pdf: the command line's PDF renderer, a loadable module with one C entry point.
 *
 * Renders the pages of a PDF document held in memory to 8-bit grey with poppler. The command
 * line opens the module with dlopen only when it meets a PDF (pdf_module.h), so that the runs
 * that read images alone never load poppler and the twenty-odd libraries it needs. It is built
 * and installed with the command line, in the folder `varlo` beside libvarlo_c.
 *
 * Stability
 *   The entry point is looked up by the name VARLO_PDF_RENDER_PAGES. A change of its
 *   parameters or of their meaning takes a new name, so that a module left from another build
 *   fails to load with a clear error instead of being called the wrong way.
 *
 * Threads
 *   Any thread may call it, several at once, each on its own document; until the first page of
 *   the process has been drawn, pages are drawn one at a time (poppler sets up state that all
 *   documents share when it draws its first page). The page callback runs on the calling
 *   thread.
 *
 * Messages
 *   From the first call on, poppler's own messages on standard error are dropped for the whole
 *   process: every failure comes back in VarloPdfFailure instead.
 */
#ifndef VARLO_TOOLS_VARLO_PDF_RENDERER_H
#define VARLO_TOOLS_VARLO_PDF_RENDERER_H

#include <stddef.h>

#if defined(__GNUC__) || defined(__clang__)
#define VARLO_PDF_API __attribute__((visibility("default")))
#else
#define VARLO_PDF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define VARLO_PDF_RENDER_PAGES "varloPdfRenderPages"

/* What varloPdfRenderPages returns. */
#define VARLO_PDF_DONE 0    /* every page went to the callback */
#define VARLO_PDF_STOPPED 1 /* the callback returned 0; `failure` is untouched */
#define VARLO_PDF_FAILED 2  /* the document or a page cannot be rendered: see `failure` */

#define VARLO_PDF_REASON_SIZE 256

/* Why a document or one of its pages could not be rendered. */
typedef struct VarloPdfFailure {
  int page; /* the page, from 1; 0 when the document itself (or an argument) is at fault */
  char reason[VARLO_PDF_REASON_SIZE]; /* zero-terminated, without the document's name */
} VarloPdfFailure;

/* Receives one rendered page: its number from 1 and `width` x `height` grey pixels, row after
 * row without padding, 0 black (ink) to 255 white. The pixels belong to the renderer and are
 * valid only during the call. Returns nonzero to go on with the next page, 0 to stop. It must
 * not throw or jump out of the renderer. */
typedef int (*VarloPdfPageCallback)(void *context, int page, const unsigned char *grey, int width,
                                    int height);

/* Renders every page of the PDF document in the `size` bytes at `bytes` at `dpi` dots per inch,
 * in page order, and hands each to `onPage` with `context`. A page whose rendering at `dpi`
 * would have more than `maxPixels` pixels is refused before any memory is allocated for it.
 * Returns VARLO_PDF_DONE, VARLO_PDF_STOPPED or VARLO_PDF_FAILED. On failure, `*failure` tells
 * the page and the reason; the pages before it have been handed on. Fails without rendering
 * when `size` exceeds INT_MAX (poppler's limit), `onPage` is NULL, `bytes` is NULL with a
 * nonzero `size`, or `dpi` or `maxPixels` is below 1. `failure` must not be NULL. No exception
 * escapes. */
VARLO_PDF_API int varloPdfRenderPages(const void *bytes, size_t size, int dpi, long long maxPixels,
                                      VarloPdfPageCallback onPage, void *context,
                                      VarloPdfFailure *failure);

/* The type of varloPdfRenderPages, for dlsym. */
typedef int (*VarloPdfRenderPagesFunction)(const void *bytes, size_t size, int dpi,
                                           long long maxPixels, VarloPdfPageCallback onPage,
                                           void *context, VarloPdfFailure *failure);

#ifdef __cplusplus
}
#endif

#endif
