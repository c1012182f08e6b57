/* A consumer of the installed package: includes only the installed header, links only the
 * installed library, and reads one page. */
#include <stdio.h>
#include <string.h>
#include <varlo_c.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: consumer PAGE.png\n");
    return 2;
  }
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloDisableLog();
  char *molfile = NULL;
  int length = 0;
  int ok = varloLoadPngImageFromFile(argv[1]) && varloRecognize() &&
           varloSaveMolToBuffer(&molfile, &length);
  if (!ok) fprintf(stderr, "consumer: %s\n", varloGetLastError());
  ok = ok && strstr(molfile, "M  V30 BEGIN ATOM") != NULL;
  varloFreeMolBuffer(molfile);
  varloReleaseSessionId(id);
  puts(ok ? "consumer: recognised" : "consumer: FAILED");
  return ok ? 0 : 1;
}
