// varlo: recognise the chemical structures drawn in PNG images and write them as V3000
// molfiles, one image or a whole batch. A host of the C interface like any other: it uses
// nothing but varlo_c.h.
//
//   options.*  the command line       inputs.*   which images, and where their results go
//   reading.*  one image, one session  writers.*  JSON lines, SD records, files
//   batch.*    the worker threads and the results in input order
#include "batch.h"
#include "inputs.h"
#include "options.h"

int main(int argc, char **argv) {
  using namespace varlo_tool;
  Options options;
  int status = parseArguments(argc, argv, options);
  if (status >= 0) return status;
  Plan plan;
  status = makePlan(options, plan);
  if (status >= 0) return status;
  return runBatch(options, plan);
}
