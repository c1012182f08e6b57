/*
 * varlo_c: recognition of chemical structure drawings in raster images.
 *
 * A host opens a session, hands it a page (a PNG file, a PNG held in memory or a raw 8-bit grey
 * buffer), asks for recognition and saves the molecule as an MDL molfile with a V3000 connection
 * table, to a file or to a memory buffer.
 *
 * Sessions and threads
 *   Every function below works on the calling thread's current session, selected with
 *   varloSetSessionId. Different threads may work on different sessions at the same time; a
 *   session must be used by one thread at a time, and must not be released while another
 *   thread still has it selected. The library starts no threads of its own unless a session
 *   asks for them with varloSetSearchThreads; the log printer is called on the thread that
 *   made the call.
 *
 * Results
 *   Functions returning int return 1 on success and 0 on failure. After a failure,
 *   varloGetLastError returns the reason. No function lets an exception or a signal escape
 *   on bad input.
 *
 * Typical use
 *   uint64_t id = varloAllocSessionId();
 *   varloSetSessionId(id);
 *   if (varloLoadPngImageFromFile("page.png") && varloRecognize() &&
 *       varloSaveMolToFile("page.mol")) { ... } else { puts(varloGetLastError()); }
 *   varloReleaseSessionId(id);
 */
#ifndef VARLO_C_H
#define VARLO_C_H

#include <stdint.h>

#if defined(_WIN32)
#define VARLO_API __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define VARLO_API __attribute__((visibility("default")))
#else
#define VARLO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sessions and host data ------------------------------------------------------------- */

/* Returns a session identifier that no other host holds: released identifiers are reused
 * first, in the order they were released. No session object exists until the identifier is
 * selected. Returns UINT64_MAX only if the library runs out of memory. Any thread. */
VARLO_API uint64_t varloAllocSessionId(void);

/* Makes `id` the calling thread's current session, creating its state on first selection.
 * Selecting an identifier again keeps its image, result and settings. */
VARLO_API void varloSetSessionId(uint64_t id);

/* Destroys session `id` with its image, result and settings, and makes `id` reusable. The
 * calling thread then has no current session until it selects one again. Releasing an
 * identifier that is not allocated prints one line to standard error and changes nothing. */
VARLO_API void varloReleaseSessionId(uint64_t id);

/* The text of the last failure on the current session: "No error" until one happens. The
 * pointer stays valid until the next failing call on the session or its release. Without a
 * current session the text is "No session selected". Never returns NULL. */
VARLO_API const char *varloGetLastError(void);

/* Stores an opaque host pointer in the current session; the library never dereferences it. */
VARLO_API int varloSetSessionSpecificData(void *data);

/* Writes the pointer last stored with varloSetSessionSpecificData (NULL before any) through
 * `data`. A NULL `data` succeeds without writing anything. */
VARLO_API int varloGetSessionSpecificData(void **data);

/* ---- Configuration ---------------------------------------------------------------------- */

/* The number of built-in configurations: 5. Needs no session. */
VARLO_API int varloGetConfigsCount(void);

/* Selects configuration 0 to 4 (a new session uses 0). This resets the filter and the
 * binarisation level, so set those afterwards, and drops what a varloRecognizeBest winner added
 * to the configuration (its reader of labels, despeckling): varloRecognize then reads as the
 * configuration alone does. Fails for any other number. */
VARLO_API int varloSetConfigNumber(int number);

/* Selects the pre-filter: "blur", "sharp", or any other text for none. The text is copied. */
VARLO_API int varloSetFilter(const char *name);

/* Selects the binarisation threshold: 0 to 255; a negative level asks for an automatic
 * threshold, a level above 255 acts as 255. */
VARLO_API int varloSetBinarizationLevel(int level);

/* ---- Log -------------------------------------------------------------------------------- */

/* Sends every log line of the current session, each ending with a line feed, to `printer`,
 * called on the thread that works on the session. NULL switches printing off. By default the
 * lines go to standard output. */
VARLO_API int varloSetLogPrinter(void (*printer)(const char *line));

/* Switches the current session's log printing off. */
VARLO_API int varloDisableLog(void);

/* ---- Images, recognition and molfiles --------------------------------------------------- */

/* Loads the PNG file at `path` (used literally) as the session's page, converted to 8-bit
 * grey. A file that is not a PNG leaves the previous page in place. */
VARLO_API int varloLoadPngImageFromFile(const char *path);

/* Loads a page of `width` x `height` grey bytes, row by row, 0 ink and 255 paper, from
 * `data`, which must hold width * height bytes; the bytes are copied. */
VARLO_API int varloLoadGreyscaleRawImage(const unsigned char *data, int width, int height);

/* Loads the PNG held in the `size` bytes at `data` as the session's page; the bytes are only
 * read during the call. */
VARLO_API int varloLoadPngImageFromBuffer(const unsigned char *data, int size);

/* Saves the session's page as an 8-bit RGB PNG at `path`. Without a page it writes nothing
 * and succeeds. */
VARLO_API int varloSavePngImageToFile(const char *path);

/* Recognises the session's page. The result replaces the previous one; after a failure the
 * session holds whatever the failed run had built. A run leaves its measurements of the drawing
 * (bond length, letter height ...) in the session's settings, and the next run starts from
 * them, so a page can read differently after another page: a host that wants every page read
 * on its own gives each one a fresh session. */
VARLO_API int varloRecognize(void);

/* Writes the last result as a V3000 molfile at `path` (created or truncated). */
VARLO_API int varloSaveMolToFile(const char *path);

/* Writes the last result as a V3000 molfile into a new buffer stored through `out`. The
 * buffer holds the molfile without its final line feed, terminated by a zero byte; the length
 * stored through `outLength` counts that terminating zero. The buffer belongs to the caller
 * and is released with varloFreeMolBuffer. */
VARLO_API int varloSaveMolToBuffer(char **out, int *outLength);

/* Releases a buffer returned by varloSaveMolToBuffer or varloGetDiagnostics. NULL is ignored.
 * Any thread. */
VARLO_API void varloFreeMolBuffer(char *buffer);

/* ---- The best reading and how sure it is ------------------------------------------------- */

/* Recognises the session's page several ways (the session's own settings first, then other
 * configurations, binarisation levels, filters and scales of the page) and keeps the reading that
 * looks most like a real drawing. Every way reads labels with a character classifier learned from
 * glyphs of many faces, sizes and degradations, where varloRecognize compares outlines with the
 * configuration's fonts. It stops one pass after the first reading that is plausible enough,
 * keeping of the plausible readings the one that found more double, triple, aromatic and stereo
 * bonds, so a clean drawing costs two passes; where two plausible readings that found as many of
 * them disagree, up to two more passes run and the reading that two of them make wins. When no
 * reading is plausible enough, the reading that most ways agree on among those scoring nearly as
 * well as the best wins over one fewer ways made. It starts no further pass that would end after
 * the time budget (varloSetTimeBudget; the first pass always runs), nor one that cannot help the
 * page (a way for grey scans on a page of two levels, an enlargement past 8 million pixels).
 * Returns 0 only when no way recognised anything, with the last one's failure as the error.
 * Afterwards the session's settings are those the winning reading ran with, and the log names
 * every way tried, its score and the winner. */
VARLO_API int varloRecognizeBest(void);

/* Sets the seconds varloRecognizeBest may spend on one page (default 20). Refuses a negative
 * or non-finite number. */
VARLO_API int varloSetTimeBudget(double seconds);

/* Sets how many threads varloRecognizeBest and varloRecognizeAll of the current session run
 * their ways of reading on, the calling thread included: 1 (the default) runs them one after the
 * other on the calling thread; 0 asks for as many as the machine has cores. With more than one,
 * the first way still runs alone, and if it is not plausible enough the others run at once, each
 * thread with its own copy of the session's settings. The reading, its diagnostics, the log
 * lines (printed on the calling thread, in the same order) and the settings left in the session
 * are those of one thread; only the time differs, and ways that one thread would not have
 * reached may cost processor time in vain. The default is 1 because hosts that read many pages
 * at once already give each thread its own session, and more threads per session would only
 * make them compete for the cores; a host reading one page at a time gains most from 0.
 * Refuses a negative number. The setting belongs to the session and survives
 * varloSetConfigNumber. */
VARLO_API int varloSetSearchThreads(int threads);

/* Stores through `confidence` a number from 0 to 1 for the current result, after
 * varloRecognize as after varloRecognizeBest: the chance, measured on drawings like the
 * public test sets, that the reading is exactly right. Fails when there is no result. */
VARLO_API int varloGetConfidence(double *confidence);

/* Stores through `json` a new buffer with the diagnostics of the current result as one JSON
 * object: the score and its terms (which atoms break valence, which labels were not read, how
 * many pieces ...), the confidence, and for varloRecognizeBest every way tried and the winner.
 * `length` receives the text's length including the terminating zero. The buffer belongs to
 * the caller and is released with varloFreeMolBuffer. Fails when there is no result. */
VARLO_API int varloGetDiagnostics(char **json, int *length);

/* ---- Groups ----------------------------------------------------------------------------- */

/* With `on` non-zero, varloSaveMolToFile and varloSaveMolToBuffer write labels as the atoms
 * they stand for, so that every molfile reader accepts them: a group label (CO2H, OMe, NHBoc,
 * HO2C read from its right end ...) becomes its atoms and bonds, kept together as a superatom
 * S-group ("SUP") whose LABEL is the text as drawn, and a label with bonds from its left and
 * its right that no group or element explains (CONH, HNOC, CO2CH2) the chain from the left bonds
 * to the right ones, in the same kind of superatom; R, R1 ... R99 become R-group atoms ("R#"
 * with RGROUPS); X, Y, Z, Ar, Het, Q, L and A become pseudo-atoms "*", and a label that makes
 * no sense at its place an "A" atom, each in a one-atom superatom that keeps the text. Labels
 * of one element are written as before, and unlabelled atoms as carbon, except where an atom
 * has more bonds than readers allow it (an H with two bonds, a carbon with five): that one is
 * written as "A", so that the molecule stays readable and the doubtful atom shows. With `on`
 * zero (the default) the writer prints each label as one atom whose symbol is the label's text.
 * The choice belongs to the session and survives varloSetConfigNumber. */
VARLO_API int varloSetGroupExpansion(int on);

/* Adds the groups of the dictionary file at `path` (opened as given) to the session's groups,
 * replacing built-in groups of the same labels. The file is plain text, one entry a line; a
 * word starting with '#' starts a comment (inside a SMILES '#' is a triple bond):
 *     LABEL SMILES        a group; the SMILES has one '*' where it is attached: "CO2H *C(=O)O"
 *     LABEL = OTHER       LABEL is how the recognizer misreads the group OTHER: "CE3 = CF3"
 * A LABEL is 1 to 16 letters, digits, '+' or '-' with at least one letter, written as the label
 * reads ("CO2Et", "NMe3+"). A group's atoms must carry the hydrogens that molfile readers infer
 * for them. A malformed file fails with the file and line in varloGetLastError and changes
 * nothing; files larger than 1 MiB are refused. */
VARLO_API int varloLoadGroupDictionary(const char *path);

/* ---- A picture of the reading ------------------------------------------------------------ */

/* Writes at `path` (created or truncated) an 8-bit RGB PNG of the session's page, faded to light
 * grey, with the current result drawn over it where it was read: bonds in the colour of their
 * type (single blue, double green as two lines, triple teal as three, aromatic orange and
 * dashed, wedges red, filled or hashed, widening away from their stereo centre), atoms as
 * magenta dots where the molfile puts them, labels as violet boxes with the text read from
 * them. The page is the one loaded now, so load no other page between recognising and calling
 * this. Works after varloRecognize as after varloRecognizeBest, whatever scale the winning
 * reading ran at. Fails when there is no result or no page. */
VARLO_API int varloSaveOverlayToFile(const char *path);

/* ---- Pages of any format, and every structure on a page ---------------------------------- */

/* Loads page `page` (from 0) of the image file at `path` (used literally) as the session's
 * page, converted to 8-bit grey. The format is told by the file's content, not by its name:
 * PNG, JPEG, TIFF (any page of a multi-page file, bilevel CCITT fax pages included) or PNM (P1
 * to P6). Only TIFF files have more than one page; varloGetPageCount tells how many. A PDF is
 * refused: render its pages first. The image's size is checked before its pixels are
 * allocated. On any failure (unknown format, no such page, damaged, truncated or too large
 * data) the previous page stays loaded and the error names the problem. */
VARLO_API int varloLoadImageFromFile(const char *path, int page);

/* As varloLoadImageFromFile, from the `size` bytes at `data`, which are only read during the
 * call. */
VARLO_API int varloLoadImageFromBuffer(const unsigned char *data, int size, int page);

/* Stores through `count` the number of pages of the file or buffer that the session's page was
 * loaded from: 1 for PNG, JPEG, PNM and raw pages. Fails when no page is loaded. */
VARLO_API int varloGetPageCount(int *count);

/* Finds every structure drawing on the session's page and reads each one as varloRecognizeBest
 * reads a page, each with the whole time budget. An atom label beside a drawing's bonds is read
 * with it; regions of text only (paragraphs, captions, compound numbers), tables and arrows are
 * not read. Structures are numbered in reading order: rows from top to bottom, left to right
 * within a row. Succeeds also when the page holds no structure (the count is then 0, and the
 * current result an empty molecule); fails when no page is loaded or the page cannot be laid
 * out. Replaces every earlier result; afterwards structure 0, if any, is selected and the
 * session's settings are those it had before the call. The log gives the page's layout and
 * every structure tried. */
VARLO_API int varloRecognizeAll(void);

/* Stores through `count` the number of structures that the last varloRecognizeAll read on the
 * session's page: 0 before any, and after a later load or recognition. */
VARLO_API int varloGetStructureCount(int *count);

/* Makes structure `index` (0 to count - 1) of the last varloRecognizeAll the current result,
 * which varloSaveMolToFile, varloSaveMolToBuffer, varloGetConfidence and varloGetDiagnostics
 * then use. Fails for any other index, leaving the selection as it was. */
VARLO_API int varloSelectStructure(int index);

/* Stores through the four pointers the box of the selected structure's ink on the page, in
 * pixels: the top-left pixel and the size. Fails when no structure is selected. */
VARLO_API int varloGetStructureBox(int *x, int *y, int *width, int *height);

#ifdef __cplusplus
}
#endif

#endif /* VARLO_C_H */
