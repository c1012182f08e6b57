/*
 * Draws a molecule's bonds, atoms and labels over a faded copy of the page, taking each position
 * through the molecule's placement so that marks land on page pixels. Line widths, dash lengths,
 * dot radius and text scale all derive from one bond length, so a drawing at another scale gets
 * marks in proportion, within fixed limits for some of them. Later marks cover earlier ones, so
 * the order of the passes matters. The work is done on a local canvas that is handed to the caller
 * last, so an exception on the way leaves the caller's picture untouched.
 */
#include "molecule/reading_overlay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/exception.h"
#include "molecule/molecule.h"

namespace varlo {

namespace {

// The page stays readable under the colours: its ink becomes a light grey.
constexpr double kPageFade = 0.7;
// A molecule without bonds has no length of its own to size the marks by.
constexpr double kDefaultBondLength = 30.0;

// Shares of the bond length.
constexpr double kLineHalfWidth = 0.035;
// Distance between neighbouring lines of a double or triple bond: 3.3 pixels for a bond of 30.
constexpr double kMultipleSpacing = 0.11;
constexpr double kWedgeHalfBase = 0.13;
constexpr double kDashLength = 0.12;
constexpr double kDashGap = 0.14;
constexpr int kHashStripes = 6;
constexpr double kAtomRadius = 0.08;
// Pixels of the 5 x 7 face per pixel of the page, per bond length.
constexpr double kTextScalePerBond = 1.0 / 22.0;

double clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// The perpendicular of a -> b with length `length`, or zero for a bond without length.
Vec2d across(const Vec2d &a, const Vec2d &b, double length) {
  // Turns the unit vector of the bond by a quarter turn and scales it: (0, 0) to (10, 0) with
  // length 2 gives (0, 2).
  Vec2d d;
  d.diff(b, a);
  const double norm = d.norm();
  // Written as a negation so that a NaN norm also ends here instead of spreading into the
  // coordinates.
  if (!(norm > 0)) return Vec2d();
  return Vec2d(-d.y / norm * length, d.x / norm * length);
}

Vec2d shifted(const Vec2d &p, const Vec2d &by, double times) {
  return Vec2d(p.x + by.x * times, p.y + by.y * times);
}

// The label's text as read: mass numbers before, counts and charges after each symbol.
std::string labelText(const Superatom &satom) {
  // Atoms are joined in label order; a charge of -2 is written "2-" and a charge of 1 just "+".
  std::string text;
  for (const Atom &atom : satom.atoms) {
    if (atom.isotope > 0) text += std::to_string(atom.isotope);
    text += symbolOf(atom);
    if (atom.count > 1) text += std::to_string(atom.count);
    // A lone R keeps its mass number and count in the text, but its charge is never written as
    // one.
    if (atom.labelFirst == 'R' && atom.labelSecond == 0) continue;
    if (atom.charge != 0) {
      // Widened before taking the absolute value, because the most negative int has no positive
      // int counterpart.
      const long long size = std::llabs(static_cast<long long>(atom.charge));
      if (size > 1) text += std::to_string(size);
      text += atom.charge > 0 ? '+' : '-';
    }
  }
  return text.empty() ? "?" : text;
}

// Dashes start at `a` and the last is cut at `b`. With length 30, dash 3.6 and gap 4.2 they start
// at 0, 7.8, 15.6 and 23.4.
void drawDashed(ColourImage &picture, const Vec2d &a, const Vec2d &b, double halfWidth, double dash,
                double gap, Rgb colour) {
  const double length = Vec2d::distance(a, b);
  // Without a length the divisions below would fail, and a zero dash with no gap would never
  // advance the loop.
  if (!(length > 0) || !(dash > 0)) {
    picture.drawLine(a, b, halfWidth, colour);
    return;
  }
  for (double from = 0; from < length; from += dash + gap) {
    const double to = std::min(length, from + dash);
    Vec2d p, q;
    p.interpolate(a, b, from / length);
    q.interpolate(a, b, to / length);
    picture.drawLine(p, q, halfWidth, colour);
  }
}

}  // namespace

std::vector<Vec2d> ReadingOverlay::atomPositions(const Molecule &molecule) {
  std::vector<Vec2d> positions;
  for (const Skeleton::Vertex &v : molecule.getVertices())
    positions.push_back(molecule.getPlacement().toPage(molecule.getAtomPosition(v)));
  return positions;
}

double ReadingOverlay::bondLength(const Molecule &molecule) {
  const PagePlacement &placement = molecule.getPlacement();
  // The placement may scale the axes differently, so the mean of both factors is used: 15 units
  // with factors 2 and 2 give 30 pixels.
  const double length = molecule.getAvgBondLength() * (placement.factorX + placement.factorY) / 2.0;
  if (molecule.getEdgesCount() == 0 || !std::isfinite(length) || length <= 0)
    return kDefaultBondLength;
  return length;
}

void ReadingOverlay::draw(const Image &page, const Molecule &molecule, ColourImage &picture) {
  if (!page.isInit()) throw LogicException("Invalid image");
  ColourImage canvas(page, kPageFade);
  const double bond = bondLength(molecule);
  // The limits take over below a bond length of about 23 pixels and above about 114.
  const double halfWidth = clamp(bond * kLineHalfWidth, 0.8, 4.0);
  const PagePlacement &placement = molecule.getPlacement();

  // Positions are mapped once and looked up by vertex, for both the bond ends and the dots.
  std::map<Skeleton::Vertex, Vec2d> at;
  for (const Skeleton::Vertex &v : molecule.getVertices())
    at[v] = placement.toPage(molecule.getAtomPosition(v));

  for (const Skeleton::Edge &e : molecule.getEdges()) {
    const Vec2d a = at.at(molecule.getBondBegin(e)), b = at.at(molecule.getBondEnd(e));
    // Each line is two half widths thick, so a spacing of at least 2.5 keeps a gap between
    // neighbours on small drawings.
    const Vec2d step = across(a, b, std::max(bond * kMultipleSpacing, 2.5 * halfWidth));
    switch (molecule.getBondType(e)) {
      case SINGLE:
        canvas.drawLine(a, b, halfWidth, kSingle);
        break;
      case DOUBLE:
        canvas.drawLine(shifted(a, step, 0.5), shifted(b, step, 0.5), halfWidth, kDouble);
        canvas.drawLine(shifted(a, step, -0.5), shifted(b, step, -0.5), halfWidth, kDouble);
        break;
      case TRIPLE:
        for (double k : {-1.0, 0.0, 1.0})
          canvas.drawLine(shifted(a, step, k), shifted(b, step, k), halfWidth, kTriple);
        break;
      case AROMATIC:
        drawDashed(canvas, a, b, halfWidth * 1.3, bond * kDashLength, bond * kDashGap, kAromatic);
        break;
      case SINGLE_UP:
      case SINGLE_DOWN: {
        // The stereo centre is the begin vertex: the wedge widens from it.
        const Vec2d base = across(a, b, bond * kWedgeHalfBase);
        if (molecule.getBondType(e) == SINGLE_UP) {
          canvas.fillTriangle(a, shifted(b, base, 1), shifted(b, base, -1), kWedge);
        } else {
          for (int i = 0; i < kHashStripes; i++) {
            // Stripes sit in the middle of six equal parts, at 1/12, 3/12 up to 11/12 of the bond,
            // and `t` also scales their width, so they widen towards `b`.
            const double t = (i + 0.5) / kHashStripes;
            Vec2d p;
            p.interpolate(a, b, t);
            canvas.drawLine(shifted(p, base, t), shifted(p, base, -t), halfWidth, kWedge);
          }
        }
        break;
      }
    }
  }

  // Label boxes under the atom dots, texts over everything.
  const int textScale = static_cast<int>(clamp(std::round(bond * kTextScalePerBond), 1, 4));
  for (const auto &mapped : molecule.getMappedLabels()) {
    const Rectangle &r = mapped.second->rect;
    const Vec2d low = placement.toPage(Vec2d(r.x, r.y));
    // The last pixel inside the rectangle, not the one after it: x 10 and width 5 give 14.
    const Vec2d high = placement.toPage(Vec2d(r.x + r.width - 1, r.y + r.height - 1));
    // One pixel of margin on each side: from 10 to 14 the box starts at 9 and is 4 + 3 = 7 wide,
    // ending at 15.
    canvas.drawBox(static_cast<int>(std::floor(low.x)) - 1, static_cast<int>(std::floor(low.y)) - 1,
                   static_cast<int>(std::ceil(high.x - low.x)) + 3,
                   static_cast<int>(std::ceil(high.y - low.y)) + 3, 1, kLabel);
  }
  const double radius = clamp(bond * kAtomRadius, 1.5, 6.0);
  for (const auto &position : at) canvas.fillDisc(position.second, radius, kAtom);
  for (const auto &mapped : molecule.getMappedLabels()) {
    const Rectangle &r = mapped.second->rect;
    const Vec2d low = placement.toPage(Vec2d(r.x, r.y));
    const Vec2d high = placement.toPage(Vec2d(r.x + r.width - 1, r.y + r.height - 1));
    const std::string text = labelText(mapped.second->satom);
    const int height = ColourImage::textHeight(textScale);
    // Above the box, or below it when the box touches the top of the page.
    int y = static_cast<int>(std::floor(low.y)) - 3 - height;
    // No room above, so the text starts four pixels below the label's lower edge.
    if (y < 0) y = static_cast<int>(std::ceil(high.y)) + 4;
    canvas.drawText(static_cast<int>(std::floor(low.x)), y, text, textScale, kLabel);
  }
  std::swap(picture, canvas);
}

}  // namespace varlo
