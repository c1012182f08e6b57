/*
 * Holds the parameters of recognition as named entries, which recognition code and the C interface
 * read and change. A new object starts with configuration 0 and a default time budget. initConfig
 * copies one row of a constant table over the entries, the set functions replace single ones, and
 * lookups of an unknown name throw instead of creating it. choices() gives the entries without the
 * values measured on a page, so that two states can be compared by what was chosen.
 */
#include "core/recognition_settings.h"

#include "core/exception.h"
#include "core/settings_keys.h"

namespace varlo {

namespace {

// Sizes both the key list and the rows of values. Too many initialisers do not compile, but a
// missing one is silently filled with zero and null, so a new key needs this count, its entry and
// a value in every row.
constexpr int kConfigKeysCount = 12;

// A few passes of a large scan, or all variants of an ordinary drawing.
constexpr double kDefaultBestTimeBudget = 20.0;

enum class Kind { Int, Double, String, Flag };

// The kind decides which member of a Parameter initConfig fills, so it must match the member that
// readers of the key use.
struct ConfigKey {
  const char *name;
  Kind kind;
};

// clang-format off
// In the order in which `initConfig` writes them.
constexpr ConfigKey kConfigKeys[kConfigKeysCount] = {
    {keys::kCfgNumber, Kind::Int},         {keys::kCapHeightErr, Kind::Double},
    {keys::kBinarizationLvl, Kind::Int},   {keys::kFilter, Kind::String},
    {keys::kMaxSymRatio, Kind::Double},    {keys::kMinSymRatio, Kind::Double},
    {keys::kSuperSegWndSize, Kind::Int},   {keys::kSuspSegDensity, Kind::Double},
    {keys::kParLinesEps, Kind::Double},    {keys::kAddVertexEps, Kind::Double},
    {keys::kSameLineEps, Kind::Double},    {keys::kDebugSession, Kind::Flag},
};

struct ConfigValue {
  double number;
  const char *text;
};

// One row per configuration, one column per key of kConfigKeys; integer and flag keys hold
// their value in `number`, the filter in `text`.
constexpr ConfigValue kConfigs[RecognitionSettings::kConfigsCount][kConfigKeysCount] = {
    {{0, nullptr}, {0.85, nullptr}, {200, nullptr}, {0, "none"}, {1.14, nullptr},
     {0.34, nullptr}, {40, nullptr}, {0.2, nullptr}, {0.34, nullptr}, {5.2, nullptr},
     {0.08, nullptr}, {0, nullptr}},
    {{1, nullptr}, {0.87, nullptr}, {220, nullptr}, {0, "blur"}, {1.14, nullptr},
     {0.34, nullptr}, {40, nullptr}, {0.3, nullptr}, {0.34, nullptr}, {5.2, nullptr},
     {0.11, nullptr}, {0, nullptr}},
    {{2, nullptr}, {0.78, nullptr}, {200, nullptr}, {0, "sharp"}, {1.14, nullptr},
     {0.34, nullptr}, {40, nullptr}, {0.3, nullptr}, {0.4, nullptr}, {5.8, nullptr},
     {0.13, nullptr}, {0, nullptr}},
    {{3, nullptr}, {0.85, nullptr}, {150, nullptr}, {0, "none"}, {1.14, nullptr},
     {0.34, nullptr}, {40, nullptr}, {0.25, nullptr}, {0.44, nullptr}, {5.2, nullptr},
     {0.1, nullptr}, {0, nullptr}},
    {{4, nullptr}, {0.82, nullptr}, {150, nullptr}, {0, "blur"}, {1.14, nullptr},
     {0.34, nullptr}, {40, nullptr}, {0.3, nullptr}, {0.34, nullptr}, {5.2, nullptr},
     {0.1, nullptr}, {0, nullptr}},
};
// clang-format on

}  // namespace

RecognitionSettings::RecognitionSettings() {
  initConfig(0);
  // Not part of the configuration table, so a later initConfig leaves the budget as it is.
  set<double>(keys::kBestTimeBudget, kDefaultBestTimeBudget);
}

void RecognitionSettings::initConfig(int number) {
  // As unsigned, a negative number becomes very large (-1 turns into 4294967295), so one
  // comparison refuses both ends. It comes before any write, so a refused number changes nothing.
  if (static_cast<unsigned>(number) >= static_cast<unsigned>(kConfigsCount))
    throw LogicException("Invalid config number");
  for (int k = 0; k < kConfigKeysCount; k++) {
    // Column k belongs to key k: for configuration 1 and k = 2 this is the binarization level,
    // 220.
    const ConfigValue &value = kConfigs[number][k];
    Parameter p;
    switch (kConfigKeys[k].kind) {
      case Kind::Int:
        p.intValue = static_cast<int>(value.number);
        break;
      case Kind::Double:
        p.doubleValue = value.number;
        break;
      case Kind::String:
        // A string key needs a text in every row, because a string cannot be assigned from a null
        // pointer.
        p.stringValue = value.text;
        break;
      case Kind::Flag:
        p.boolValue = value.number != 0;
        break;
    }
    _params[kConfigKeys[k].name] = p;
  }
  // These optional keys have no column in the table. Without the erasure, values set under an
  // earlier configuration would stay in force under the new one.
  _params.erase(keys::kDespeckle);
  _params.erase(keys::kPaleLevel);
  _params.erase(keys::kPaleRim);
  _params.erase(keys::kLetterClassifier);
}

RecognitionSettings::Snapshot RecognitionSettings::choices() const {
  // "AddVertexEps" is a configuration key, but the bond graph rewrites it from the bond length
  // of every page it reads.
  static const char *const kMeasurements[] = {
      keys::kImgWidth,       keys::kImgHeight,     keys::kSegmentVerEps, keys::kSymHeightErr,
      keys::kDoubleBondDist, keys::kCapitalHeight, keys::kAvgBondLength, keys::kAddVertexEps};
  Snapshot chosen = _params;
  // Erasing a key that is not there does nothing, so this also works before any page has been
  // measured.
  for (const char *key : kMeasurements) chosen.erase(key);
  return chosen;
}

// Gives access to the stored entry itself, so writing through the result changes the setting.
// Unlike a standard map's subscript, it never adds a missing name.
RecognitionSettings::Parameter &RecognitionSettings::operator[](const std::string &name) {
  auto it = _params.find(name);
  if (it == _params.end()) throw InvalidNameException("Name %s\n", name.c_str());
  return it->second;
}

// Returns a copy, so changing it does not affect the settings.
RecognitionSettings::Parameter RecognitionSettings::get(const std::string &name) const {
  auto it = _params.find(name);
  if (it == _params.end()) throw InvalidNameException("Name %s\n", name.c_str());
  return it->second;
}

bool RecognitionSettings::has(const std::string &name) const {
  return _params.find(name) != _params.end();
}

// A missing key reads as off, without the exception that get() would throw.
bool RecognitionSettings::isOn(const std::string &name) const {
  auto it = _params.find(name);
  return it != _params.end() && it->second.intValue != 0;
}

template <>
void RecognitionSettings::set<int>(const std::string &name, int value) {
  Parameter p;
  p.intValue = value;
  // Replaces the whole entry, so nothing of a value stored earlier under the same name remains.
  _params[name] = p;
}

template <>
void RecognitionSettings::set<double>(const std::string &name, double value) {
  Parameter p;
  p.doubleValue = value;
  _params[name] = p;
}

template <>
void RecognitionSettings::set<bool>(const std::string &name, bool value) {
  Parameter p;
  p.boolValue = value;
  _params[name] = p;
}

template <>
void RecognitionSettings::set<std::string>(const std::string &name, std::string value) {
  Parameter p;
  p.stringValue = std::move(value);
  _params[name] = p;
}

template <>
void RecognitionSettings::set<const char *>(const std::string &name, const char *value) {
  // Null is stored as an empty string, because constructing a std::string from a null pointer is
  // undefined.
  set<std::string>(name, value ? std::string(value) : std::string());
}

}  // namespace varlo
