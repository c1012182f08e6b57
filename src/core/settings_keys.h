#ifndef VARLO_CORE_SETTINGS_KEYS_H
#define VARLO_CORE_SETTINGS_KEYS_H

// The texts of the settings keys, named once so that a misspelt key fails to compile instead of
// failing a recognition with "Name ..." at run time. Hosts and stored habits depend on the texts,
// so they never change.
namespace varlo {
namespace keys {

// The twelve keys every configuration writes.
inline constexpr char kCfgNumber[] = "CfgNumber";
inline constexpr char kCapHeightErr[] = "CapHeightErr";
inline constexpr char kBinarizationLvl[] = "BinarizationLvl";
inline constexpr char kFilter[] = "Filter";
inline constexpr char kMaxSymRatio[] = "MaxSymRatio";
inline constexpr char kMinSymRatio[] = "MinSymRatio";
inline constexpr char kSuperSegWndSize[] = "SuperSegWndSize";
inline constexpr char kSuspSegDensity[] = "SuspSegDensity";
inline constexpr char kParLinesEps[] = "ParLinesEps";
inline constexpr char kAddVertexEps[] = "AddVertexEps";
inline constexpr char kSameLineEps[] = "SameLineEps";
inline constexpr char kDebugSession[] = "DebugSession";

// Measurements that stages publish for later stages.
inline constexpr char kImgWidth[] = "imgWidth";
inline constexpr char kImgHeight[] = "imgHeight";
inline constexpr char kSegmentVerEps[] = "SegmentVerEps";
inline constexpr char kSymHeightErr[] = "SymHeightErr";
inline constexpr char kDoubleBondDist[] = "DoubleBondDist";
inline constexpr char kCapitalHeight[] = "CapitalHeight";
inline constexpr char kAvgBondLength[] = "AvgBondLength";

// Settings of the best-of-variants road, outside the configurations (which leave them alone).
// Seconds one search for the best reading may spend.
inline constexpr char kBestTimeBudget[] = "BestTimeBudget";
// Ink specks of at most this many pixels are erased after binarisation; absent or 0: none are.
inline constexpr char kDespeckle[] = "Despeckle";
// A threshold darker than the binarisation level: the page is binarised with the gaps that blur
// closed between letters and bonds cut open, found from the components at this level (GapCutter);
// absent or 0: it is only binarised.
inline constexpr char kGapSeedLevel[] = "GapSeedLevel";
// A level paler than the binarisation level: the pale patches that blurred strokes leave between
// the two are put back as ink after binarisation (FaintStrokes); absent or 0: none are.
inline constexpr char kPaleLevel[] = "PaleLevel";
// The width, in pixels, of the pale rim blur leaves along every stroke at the page's size: the
// radius of the opening that tells the patches from it (1 on the page as scanned).
inline constexpr char kPaleRim[] = "PaleRim";
// Non-zero: labels are read by the letter classifier instead of the font's descriptors; absent
// or 0: by the font.
inline constexpr char kLetterClassifier[] = "LetterClassifier";
// Non-zero: labels take the repairs of the best-of-variants road (charge signs told by their own
// shape, whatever their proportions); absent or 0: they are read as the configurations read them.
inline constexpr char kLabelRepairs[] = "LabelRepairs";
// Output choices of the host, outside the configurations: selecting a configuration keeps them.
// Flag: molfiles expand group labels into atoms (varloSetGroupExpansion).
inline constexpr char kGroupExpansion[] = "GroupExpansion";

}  // namespace keys
}  // namespace varlo

#endif
