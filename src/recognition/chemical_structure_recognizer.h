#ifndef VARLO_RECOGNITION_CHEMICAL_STRUCTURE_RECOGNIZER_H
#define VARLO_RECOGNITION_CHEMICAL_STRUCTURE_RECOGNIZER_H

namespace varlo {

// Turns one page image into one molecule.
class ChemicalStructureRecognizer {
 public:
  ChemicalStructureRecognizer();
  ~ChemicalStructureRecognizer();
};

}  // namespace varlo

#endif
