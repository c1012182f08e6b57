#include "recognition/chemical_structure_recognizer.h"

namespace varlo {

ChemicalStructureRecognizer::ChemicalStructureRecognizer() = default;

ChemicalStructureRecognizer::~ChemicalStructureRecognizer() = default;

}  // namespace varlo
