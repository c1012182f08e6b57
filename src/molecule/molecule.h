#ifndef VARLO_MOLECULE_MOLECULE_H
#define VARLO_MOLECULE_MOLECULE_H

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "graph/skeleton.h"
#include "molecule/label.h"
#include "vector/vec2d.h"

namespace varlo {

// Where the working image of a run lay on the page the host loaded. The run keeps only the
// largest drawing, cut out at `offset` of the page it was given, and that page may be the
// host's page resampled; positions map back pixel centre to pixel centre, the inverse of
// ImageUtils::resample.
struct PagePlacement {
  Vec2d offset;
  // Host page pixels per pixel of the page the run was given, along each axis.
  double factorX = 1.0;
  double factorY = 1.0;

  Vec2d toPage(const Vec2d &working) const;
};

// The result of a recognition: the bond graph, the labels found beside it and which label stands
// at which vertex.
class Molecule : public Skeleton {
 public:
  using Labels = std::deque<Label>;
  // Ordered by vertex serial, so every walk over it is reproducible. The pointers point into the
  // label list, which is not changed once labels are mapped.
  using MappedLabels = std::map<Skeleton::Vertex, Label *>;

  Molecule();
  // Moves and swaps keep the vertex handles and the label pointers of the map valid: both follow
  // their records, so a kept reading can be compared with a new one and the better one kept.
  Molecule(Molecule &&) = default;
  Molecule &operator=(Molecule &&) = default;
  void swap(Molecule &other);

  Skeleton &getSkeleton() { return *this; }
  const Skeleton &getSkeleton() const { return *this; }
  Labels &getLabels() { return _labels; }
  const Labels &getLabels() const { return _labels; }
  MappedLabels &getMappedLabels() { return _mappedLabels; }
  const MappedLabels &getMappedLabels() const { return _mappedLabels; }

  // Empties the graph, the labels and the map, and places the working image at the page's
  // origin.
  void clear();

  // Where the molfile puts an atom, in pixels of the working image: the middle of the box of a
  // one-line label, else the vertex.
  Vec2d getAtomPosition(const Vertex &vertex) const;

  const PagePlacement &getPlacement() const { return _placement; }
  void setPlacement(const PagePlacement &placement) { _placement = placement; }
  // Attaches every label to the loose bond end nearest to it; a label that several loose ends
  // run into gets one new vertex where those bonds meet. With `nearestOnly`, a loose end is no
  // candidate of a label when another, nearer label lies no farther off the bond's line: the
  // wedge to a stereo H set close to an NH would otherwise be joined to the N. It also counts the
  // lines that come to join the same two labels as one multiple bond.
  void mapLabels(bool nearestOnly = false);
  // Gives each label that mapLabels left without a vertex to the nearest free loose end within
  // 0.6 average bond lengths whose bond, carried on, crosses the label's box or passes within
  // 25 degrees of its middle: some programs leave a wide gap before the H at a wedge's broad
  // end, or before a CH3. Returns how many labels it placed.
  int mapDistantLabels();
  // Joins each loose end without a label to the nearest labelled vertex within 0.6 average bond
  // lengths whose label's box the end's bond, carried on, crosses: drawings that write every
  // atom's letters leave wide gaps between a bond and the letters it joins, and the label took
  // its vertex from another bond. Where the two atoms are bonded already, a plain line within
  // 20 degrees of their bond and nearly as long is its second or third line: the bond's order
  // rises and the line goes. Returns how many ends it joined.
  int joinDistantEnds();
  // Joins each loose end without a label to the atom its bond stops short of: a vertex of two or
  // more bonds within 0.3 average bond lengths of the end, no more than 15 degrees off the
  // bond's line carried on, not bonded to the bond's other atom, where the joined bond is 0.75
  // to 1.3 average bond lengths long (a bond of the drawing's length, not a methyl reaching
  // over to a neighbour). Returns how many ends it joined.
  int joinEndsToAtoms();
  // The same for the loose ends of plain bonds and wedges apart from the rest of the drawing,
  // up to 0.6 average bond lengths short of an atom of another of its parts: the faint narrow
  // end of a hashed wedge lost, the bond stops halfway. Returns how many ends it joined.
  int joinEndsAcrossParts();
  // Takes out each unlabelled vertex of two plain bonds of which one, shorter than 0.35 average
  // bond lengths, goes to a label's atom and the other, at least half a bond length, elsewhere:
  // blur joined a stroke of the label's letter to the end of the bond drawn to it, and the bond
  // ended at the stroke. The other bond then goes to the label's atom, unless the two were
  // bonded already. Returns how many vertices it took out.
  int joinStubsToLabels();
  // Marks as aromatic the bonds of the ring around each centre.
  void aromatize(const std::vector<Vec2d> &centers);

 private:
  // The work of joinEndsToAtoms and joinEndsAcrossParts: ends within `reach` average bond
  // lengths, with `acrossParts` only those whose atom lies in another part of the drawing.
  int _joinEnds(double reach, bool acrossParts);
  // The loose ends of `edges` (in their order) that lie within `limit` of the label's box, at
  // most the nearer end of each bond.
  std::vector<Vertex> _findCandidates(const Label &label, double limit, bool nearestOnly,
                                      const std::vector<Edge> &edges) const;
  // Joins the candidates into one vertex. Bonds that come to lead to one neighbour are one bond;
  // with `countLines` they are the lines of one multiple bond (two plain lines a double bond,
  // three or a double and a line a triple), drawn between two labels.
  Vertex _joinCandidates(const std::vector<Vertex> &candidates, bool countLines);
  // Whether a label other than `label` lies nearer than `distance` to the loose end `end` of the
  // bond from `from`, and no farther off the bond's line than `label`.
  bool _nearerLabel(const Vertex &end, const Vertex &from, double distance,
                    const Label &label) const;

  MappedLabels _mappedLabels;
  Labels _labels;
  PagePlacement _placement;
};

}  // namespace varlo

#endif
