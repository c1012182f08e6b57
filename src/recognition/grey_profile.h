#ifndef VARLO_RECOGNITION_GREY_PROFILE_H
#define VARLO_RECOGNITION_GREY_PROFILE_H

#include <vector>

#include "image/image.h"
#include "molecule/molecule.h"
#include "vector/vec2d.h"

namespace varlo {

// Readings of the grey page along the line of a bond, for the repairs that tell lines, wedges
// and the smears a blurred scan makes of hashed wedges apart by how dark they are.
class GreyProfile {
 public:
  // Above every grey level: a place off the page.
  static constexpr int kOffPage = 256;

  // The level of the pixel nearest to (x, y); kOffPage off the page.
  static int levelAt(const Image &grey, double x, double y);
  // The darkest level within `reach` of the point at share t of the way from `from` to `to`,
  // across the way in steps of half a pixel; kOffPage where all of it lies off the page.
  static int darkestAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                           double reach);
  // The median of the darkest levels within `reach` across the way from `from` to `to` at 0.3,
  // 0.4, ... 0.7 of it (its middle, clear of the atoms' letters and joints); -1 where the way
  // has no length or lies off the page.
  static double darkness(const Image &grey, const Vec2d &from, const Vec2d &to, double reach);
  // The lines' darkness: the median of the darkest level within `reach` across the middle of
  // every plain bond of `m` a pixel long or more, placed on `grey` by the molecule's placement
  // offset; -1 with none.
  static double linesDarkness(const Image &grey, const Molecule &m, double reach);
  // The ink across the way at share t of it, out to `side` pixels either way in steps of one:
  // the sum of how much darker than paper each pixel is. `across` is the unit vector across.
  static double inkAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                          double side);
  static double inkAcross(const Image &grey, const Vec2d &centre, const Vec2d &across, double side);
  // Whether a page whose lines' darkness (linesDarkness) is this is blurred: sharp lines are
  // near black, and a sharp page keeps the hash strokes and the width of wedges for the tracing
  // to find. False for -1 (no lines).
  static bool blurred(double linesDarkness) { return linesDarkness >= kBlurredInk; }
  // The middle one of the values (the upper middle one of an even count), -1 of none.
  static double median(std::vector<double> values);

  // The level of paper.
  static constexpr int kPaperLevel = 255;
  // The lines' darkness from which a page is blurred.
  static constexpr double kBlurredInk = 64;
};

}  // namespace varlo

#endif
