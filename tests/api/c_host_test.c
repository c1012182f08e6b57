/* A plain C11 host: includes the public header, links the library and drives a session. */
#include <stdio.h>
#include <string.h>

#include "varlo_c.h"

static int failures = 0;

/* Reports a failed condition and carries on, so one run shows every failure. Later code therefore
   cannot assume that an earlier check held, which is why the molfile pointer is tested again
   before strstr. */
static void check(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    failures++;
  }
}

static int lines = 0;
static void count_lines(const char *line) {
  (void)line;
  lines++;
}

int main(int argc, char **argv) {
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  check(strcmp(varloGetLastError(), "No error") == 0, "fresh session says No error");
  check(varloGetConfigsCount() == 5, "five configurations");
  check(varloSetConfigNumber(2) == 1, "configuration 2 selected");
  check(varloSetConfigNumber(-1) == 0, "configuration -1 refused");
  check(strcmp(varloGetLastError(), "LogicException: Invalid config number") == 0,
        "refusal explained");
  check(varloSetFilter("sharp") == 1, "filter set");
  check(varloSetBinarizationLevel(180) == 1, "level set");
  check(varloSetLogPrinter(count_lines) == 1, "printer set");
  int data = 7;
  void *back = NULL;
  /* Compares addresses, not the value 7: the session has to hand back the very pointer it was
     given. */
  check(varloSetSessionSpecificData(&data) == 1 && varloGetSessionSpecificData(&back) == 1 &&
            back == &data,
        "host data round trip");
  check(varloDisableLog() == 1, "log disabled");
  /* The recognition part needs a picture and runs only when its path is given as the first
     argument. */
  if (argc > 1) {
    char *molfile = NULL;
    int length = 0;
    check(varloLoadPngImageFromFile(argv[1]) == 1, "example page loaded");
    check(varloRecognize() == 1, "example page recognised");
    check(varloSaveMolToBuffer(&molfile, &length) == 1, "molfile saved to memory");
    /* The length includes the terminating zero, so the last valid index, length - 1, must hold it. */
    check(molfile != NULL && length > 0 && molfile[length - 1] == '\0', "buffer zero-terminated");
    check(molfile != NULL && strstr(molfile, "M  V30 BEGIN CTAB") != NULL,
          "buffer holds a molfile");
    /* Released before the same pointer receives the expanded molfile, or the first buffer would be
       lost. */
    varloFreeMolBuffer(molfile);
    check(varloSetGroupExpansion(1) == 1, "group expansion on");
    check(varloSaveMolToBuffer(&molfile, &length) == 1, "expanded molfile saved to memory");
    varloFreeMolBuffer(molfile);
    check(varloLoadGroupDictionary("/nonexistent/varlo.groups") == 0 &&
              strstr(varloGetLastError(), "/nonexistent/varlo.groups") != NULL,
          "missing group file named in the error");

    /* These start values would fail the checks below, so a call that returned 1 without filling
       them in would be noticed. */
    int pages = 0, count = 0, x = -1, y = -1, w = 0, h = 0;
    check(varloLoadImageFromFile(argv[1], 0) == 1 && varloGetPageCount(&pages) == 1 && pages == 1,
          "example page loaded as a page of one");
    /* Page numbers start at 0, so 1 asks for a second page. The refused load must also leave the
       first page in place, as varloRecognizeAll works on it next. */
    check(varloLoadImageFromFile(argv[1], 1) == 0, "no second page");
    check(varloRecognizeAll() == 1 && varloGetStructureCount(&count) == 1 && count == 1,
          "one structure on the example page");
    check(varloGetStructureBox(&x, &y, &w, &h) == 1 && x >= 0 && y >= 0 && w > 0 && h > 0,
          "its box");
  }
  varloFreeMolBuffer(NULL);
  varloReleaseSessionId(id);
  /* The released session was the selected one, so calls now fail, yet the error text can still be
     read without a session. */
  check(varloSetConfigNumber(0) == 0, "released session refuses work");
  check(strcmp(varloGetLastError(), "No session selected") == 0, "no session text");
  return failures == 0 ? 0 : 1;
}
