// The built-in groups, in the dictionary file format of group_dictionary.h. scripts/check-groups
// checks every entry against RDKit (a valid connected fragment with one attachment point, in
// Kekule form) and a round-trip test compares each expanded group's InChI with its SMILES': run
// both after editing this table.
#include "molecule/group_dictionary.h"

namespace varlo {

namespace {

// Labels as they are drawn, written forward (as read with the bond on the left); the mirrored
// texts (HO2C, MeO, F3C ...) are found by reading the label the other way. Rings are written
// in Kekule form.
constexpr char kBuiltInGroups[] = R"GROUPS(
# Alkyl
Me      *C
Et      *CC
Pr      *CCC
nPr     *CCC
iPr     *C(C)C
Bu      *CCCC
nBu     *CCCC
iBu     *CC(C)C
sBu     *C(C)CC
tBu     *C(C)(C)C
C2H5    *CC
Cy      *C1CCCCC1
cPr     *C1CC1
Vin     *C=C
Allyl   *CC=C

# Aryl and arylmethyl
Ph      *C1=CC=CC=C1
Tol     *C1=CC=C(C)C=C1
Mes     *C1=C(C)C=C(C)C=C1C
Bn      *CC1=CC=CC=C1
PMB     *CC1=CC=C(OC)C=C1
Tr      *C(C1=CC=CC=C1)(C1=CC=CC=C1)C1=CC=CC=C1

# Acyl and carbamate protecting groups
Ac      *C(C)=O
Bz      *C(=O)C1=CC=CC=C1
Piv     *C(=O)C(C)(C)C
Boc     *C(=O)OC(C)(C)C
Cbz     *C(=O)OCC1=CC=CC=C1
Fmoc    *C(=O)OCC1C2=CC=CC=C2C2=CC=CC=C12
Alloc   *C(=O)OCC=C
Troc    *C(=O)OCC(Cl)(Cl)Cl

# Sulfonyl
Ts      *S(=O)(=O)C1=CC=C(C)C=C1
Ms      *S(C)(=O)=O
Tf      *S(=O)(=O)C(F)(F)F
Ns      *S(=O)(=O)C1=CC=C(C=C1)[N+](=O)[O-]

# Silyl and other protecting groups
TMS     *[Si](C)(C)C
TES     *[Si](CC)(CC)CC
TBS     *[Si](C)(C)C(C)(C)C
TBDMS   *[Si](C)(C)C(C)(C)C
TIPS    *[Si](C(C)C)(C(C)C)C(C)C
TBDPS   *[Si](C1=CC=CC=C1)(C1=CC=CC=C1)C(C)(C)C
MOM     *COC
MEM     *COCCOC
SEM     *COCC[Si](C)(C)C
THP     *C1CCCCO1
Bpin    *B1OC(C)(C)C(C)(C)O1

# Oxygen groups
OMe     *OC
OEt     *OCC
OPr     *OCCC
OiPr    *OC(C)C
OBu     *OCCCC
OtBu    *OC(C)(C)C
OPh     *OC1=CC=CC=C1
OBn     *OCC1=CC=CC=C1
OAc     *OC(C)=O
OBz     *OC(=O)C1=CC=CC=C1
OPiv    *OC(=O)C(C)(C)C
OBoc    *OC(=O)OC(C)(C)C
OTs     *OS(=O)(=O)C1=CC=C(C)C=C1
OMs     *OS(C)(=O)=O
OTf     *OS(=O)(=O)C(F)(F)F
OTMS    *O[Si](C)(C)C
OTBS    *O[Si](C)(C)C(C)(C)C
OTBDMS  *O[Si](C)(C)C(C)(C)C
OMOM    *OCOC
OTHP    *OC1CCCCO1
OCF3    *OC(F)(F)F
OCHF2   *OC(F)F
OCH3    *OC
OC2H5   *OCC
OCOCH3  *OC(C)=O

# Sulfur groups
SMe     *SC
SEt     *SCC
SPh     *SC1=CC=CC=C1
SCF3    *SC(F)(F)F
SO2Me   *S(C)(=O)=O
SO2CH3  *S(C)(=O)=O
SO2Ph   *S(=O)(=O)C1=CC=CC=C1
SO2CF3  *S(=O)(=O)C(F)(F)F
SO2NH2  *S(N)(=O)=O
SO2Cl   *S(=O)(=O)Cl
SO2F    *S(=O)(=O)F
SO3H    *S(=O)(=O)O
SO3-    *S(=O)(=O)[O-]
SO3Me   *S(=O)(=O)OC
SOMe    *S(C)=O
SCN     *SC#N

# Nitrogen groups
NHAc    *NC(C)=O
NHBoc   *NC(=O)OC(C)(C)C
NHCbz   *NC(=O)OCC1=CC=CC=C1
NHFmoc  *NC(=O)OCC1C2=CC=CC=C2C2=CC=CC=C12
NHBz    *NC(=O)C1=CC=CC=C1
NHTs    *NS(=O)(=O)C1=CC=C(C)C=C1
NHMs    *NS(C)(=O)=O
NHCOCH3 *NC(C)=O
NMe2    *N(C)C
NEt2    *N(CC)CC
NHMe    *NC
NHEt    *NCC
NHPh    *NC1=CC=CC=C1
NBoc2   *N(C(=O)OC(C)(C)C)C(=O)OC(C)(C)C
NO2     *[N+](=O)[O-]
NO      *N=O
N3      *N=[N+]=[N-]
NCO     *N=C=O
NCS     *N=C=S
NMe3+   *[N+](C)(C)C

# Carbonyl and carboxyl groups
CO2H    *C(=O)O
COOH    *C(=O)O
CO2Me   *C(=O)OC
COOMe   *C(=O)OC
CO2CH3  *C(=O)OC
COOCH3  *C(=O)OC
CO2Et   *C(=O)OCC
COOEt   *C(=O)OCC
CO2C2H5 *C(=O)OCC
CO2tBu  *C(=O)OC(C)(C)C
CO2Bn   *C(=O)OCC1=CC=CC=C1
CO2Ph   *C(=O)OC1=CC=CC=C1
CO2-    *C(=O)[O-]
COO-    *C(=O)[O-]
CONH2   *C(N)=O
CONHMe  *C(=O)NC
CONMe2  *C(=O)N(C)C
CHO     *C=O
COMe    *C(C)=O
COCH3   *C(C)=O
COEt    *C(=O)CC
COPh    *C(=O)C1=CC=CC=C1
COCl    *C(Cl)=O
COCF3   *C(=O)C(F)(F)F

# Nitrile and halogenated carbon
CN      *C#N
CF3     *C(F)(F)F
CCl3    *C(Cl)(Cl)Cl
CBr3    *C(Br)(Br)Br
CHF2    *C(F)F
CH2F    *CF
CF2CF3  *C(F)(F)C(F)(F)F
C2F5    *C(F)(F)C(F)(F)F
CH2OH   *CO
CH2OMe  *COC
CH2Ph   *CC1=CC=CC=C1
CH2CO2H *CC(=O)O
CH2CN   *CC#N

# Phosphorus
PO3H2   *P(=O)(O)O
PPh2    *P(C1=CC=CC=C1)C1=CC=CC=C1
)GROUPS";

}  // namespace

const char *GroupDictionary::builtInText() { return kBuiltInGroups; }

}  // namespace varlo
