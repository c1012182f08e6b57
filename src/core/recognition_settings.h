#ifndef VARLO_CORE_RECOGNITION_SETTINGS_H
#define VARLO_CORE_RECOGNITION_SETTINGS_H

#include <map>
#include <string>

namespace varlo {

// The per-session dictionary of tunables and of the measurements that stages pass on to later
// stages. A parameter carries no type tag: each reader knows the kind of the key it reads.
class RecognitionSettings {
 public:
  static constexpr int kConfigsCount = 5;

  struct Parameter {
    int intValue = 0;
    double doubleValue = 0.0;
    // Owned copy: a host that frees its own text must not leave the setting dangling.
    std::string stringValue;
    bool boolValue = false;

    friend bool operator==(const Parameter &a, const Parameter &b) {
      return a.intValue == b.intValue && a.doubleValue == b.doubleValue &&
             a.stringValue == b.stringValue && a.boolValue == b.boolValue;
    }
  };

  // Every key with its parameter, as it stood when the snapshot was taken.
  using Snapshot = std::map<std::string, Parameter>;

  RecognitionSettings();

  // Writes the twelve configuration keys of configuration `number` (0 to 4) and drops the ways
  // of reading that only the search for the best reading adds (despeckling, the letter
  // classifier), which a winning variant leaves behind: a configuration then reads a page as it
  // always has.
  void initConfig(int number);

  Parameter &operator[](const std::string &name);
  Parameter get(const std::string &name) const;
  bool has(const std::string &name) const;
  // Whether the integer switch `name` (one the search sets, as "LabelRepairs") is there and not 0.
  bool isOn(const std::string &name) const;

  // A run that tries several variants of the pipeline takes a snapshot before and restores it
  // between variants, so that the measurements one variant publishes (capital height, average
  // bond length ...) never reach the next. Restoring also removes keys added since.
  Snapshot snapshot() const { return _params; }
  // The same without the measurements stages publish for later stages (image size, capital
  // height, bond lengths and the thresholds made of them): what the host and the configuration
  // chose.
  Snapshot choices() const;
  void restore(const Snapshot &snapshot) { _params = snapshot; }

  // Inserts or replaces the parameter of `name` with one holding `value` in the field of its kind.
  template <typename T>
  void set(const std::string &name, T value);

 private:
  Snapshot _params;
};

template <>
void RecognitionSettings::set<int>(const std::string &name, int value);
template <>
void RecognitionSettings::set<double>(const std::string &name, double value);
template <>
void RecognitionSettings::set<bool>(const std::string &name, bool value);
template <>
void RecognitionSettings::set<const char *>(const std::string &name, const char *value);
template <>
void RecognitionSettings::set<std::string>(const std::string &name, std::string value);

}  // namespace varlo

#endif
