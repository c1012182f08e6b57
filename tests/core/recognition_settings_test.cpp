/*
 * Checks the settings store, which maps names to entries with one field per value type. Five
 * numbered configurations write a fixed set of keys, and further keys can be set beside them at
 * run time. The tests pin down what initConfig overwrites, keeps and drops, how absent keys fail,
 * and that a snapshot brings back the whole set.
 */
#include "core/recognition_settings.h"

#include <gtest/gtest.h>

#include "core/exception.h"

using namespace varlo;

TEST(RecognitionSettings, FreshSettingsHoldConfigurationZero) {
  // The constructor already applies configuration 0, so no initConfig call is needed before
  // reading.
  RecognitionSettings s;
  EXPECT_EQ(s["Filter"].stringValue, "none");
  EXPECT_EQ(s["BinarizationLvl"].intValue, 200);
  EXPECT_FALSE(s["DebugSession"].boolValue);
  EXPECT_EQ(s["CfgNumber"].intValue, 0);
  EXPECT_DOUBLE_EQ(s["AddVertexEps"].doubleValue, 5.2);
}

TEST(RecognitionSettings, EveryConfigurationWritesItsColumn) {
  struct Row {
    int number;
    double capHeightErr;
    int level;
    const char *filter;
    double suspSegDensity, parLinesEps, addVertexEps, sameLineEps;
  };
  const Row rows[] = {
      {0, 0.85, 200, "none", 0.2, 0.34, 5.2, 0.08}, {1, 0.87, 220, "blur", 0.3, 0.34, 5.2, 0.11},
      {2, 0.78, 200, "sharp", 0.3, 0.4, 5.8, 0.13}, {3, 0.85, 150, "none", 0.25, 0.44, 5.2, 0.1},
      {4, 0.82, 150, "blur", 0.3, 0.34, 5.2, 0.1},
  };
  // One object goes through all the rows, so a key that a configuration failed to write would show
  // the previous row's value: the level must go from 220 back to 200 between rows 1 and 2.
  RecognitionSettings s;
  for (const Row &r : rows) {
    s.initConfig(r.number);
    EXPECT_EQ(s["CfgNumber"].intValue, r.number);
    EXPECT_DOUBLE_EQ(s["CapHeightErr"].doubleValue, r.capHeightErr);
    EXPECT_EQ(s["BinarizationLvl"].intValue, r.level);
    EXPECT_EQ(s["Filter"].stringValue, r.filter);
    // The next three values are the same in every configuration, so the table has no column for
    // them.
    EXPECT_DOUBLE_EQ(s["MaxSymRatio"].doubleValue, 1.14);
    EXPECT_DOUBLE_EQ(s["MinSymRatio"].doubleValue, 0.34);
    EXPECT_EQ(s["SuperSegWndSize"].intValue, 40);
    EXPECT_DOUBLE_EQ(s["SuspSegDensity"].doubleValue, r.suspSegDensity);
    EXPECT_DOUBLE_EQ(s["ParLinesEps"].doubleValue, r.parLinesEps);
    EXPECT_DOUBLE_EQ(s["AddVertexEps"].doubleValue, r.addVertexEps);
    EXPECT_DOUBLE_EQ(s["SameLineEps"].doubleValue, r.sameLineEps);
    EXPECT_FALSE(s["DebugSession"].boolValue);
  }
}

TEST(RecognitionSettings, InvalidNumberChangesNothing) {
  RecognitionSettings s;
  // Configuration 3 differs from the default, so a fallback to configuration 0 would show: the
  // density is 0.25 here and 0.2 there.
  s.initConfig(3);
  // -1 and 5 lie just outside the valid range of 0 to 4.
  for (int bad : {-1, 5, 1000}) {
    try {
      s.initConfig(bad);
      FAIL() << bad;
    } catch (const LogicException &e) {
      EXPECT_STREQ(e.what(), "LogicException: Invalid config number");
    }
  }
  EXPECT_EQ(s["CfgNumber"].intValue, 3);
  EXPECT_DOUBLE_EQ(s["SuspSegDensity"].doubleValue, 0.25);
}

TEST(RecognitionSettings, AbsentKeyNamesItself) {
  RecognitionSettings s;
  try {
    s.get("AvgBondLength");
    FAIL();
  } catch (const InvalidNameException &e) {
    EXPECT_STREQ(e.what(), "InvalidNameException: Name AvgBondLength\n");
  }
  // Unlike operator[] of std::map, this one does not insert a missing key.
  EXPECT_THROW(s["nope"], InvalidNameException);
}

TEST(RecognitionSettings, RunTimeKeysSurviveConfigurationChanges) {
  RecognitionSettings s;
  s.set<double>("AvgBondLength", 40.5);
  s.set<int>("BinarizationLvl", 180);
  // The configuration writes its own 200 over the 180 but leaves AvgBondLength alone, which is not
  // one of its keys.
  s.initConfig(0);
  EXPECT_EQ(s["BinarizationLvl"].intValue, 200);
  EXPECT_DOUBLE_EQ(s["AvgBondLength"].doubleValue, 40.5);
}

TEST(RecognitionSettings, ConfigurationDropsWhatABestReadingsWinnerAdded) {
  // A winner of the search leaves its reader of labels and its despeckling in the session; a
  // configuration chosen afterwards must read as it alone does. The host's output choices stay.
  RecognitionSettings s;
  s.set<int>("LetterClassifier", 1);
  s.set<int>("Despeckle", 4);
  s.set<bool>("GroupExpansion", true);
  s.initConfig(2);
  EXPECT_FALSE(s.has("LetterClassifier"));
  EXPECT_FALSE(s.has("Despeckle"));
  EXPECT_TRUE(s["GroupExpansion"].boolValue);
  // This key was not set above, so it comes with fresh settings and must outlast a change of
  // configuration.
  EXPECT_TRUE(s.has("BestTimeBudget"));
}

TEST(RecognitionSettings, UnfilledFieldsReadAsZero) {
  RecognitionSettings s;
  s.set<double>("X", 2.5);
  // Setting a double fills doubleValue alone. The 2.5 is not converted to an int or a bool, so a
  // reader must use the field of the type that was stored.
  EXPECT_EQ(s["X"].intValue, 0);
  EXPECT_FALSE(s["X"].boolValue);
  EXPECT_TRUE(s["X"].stringValue.empty());
}

TEST(RecognitionSettings, RestoringASnapshotUndoesChangesAndAddedKeys) {
  RecognitionSettings settings;
  settings.set<int>("CapitalHeight", 12);
  const RecognitionSettings::Snapshot before = settings.snapshot();
  settings.initConfig(3);
  settings.set<int>("CapitalHeight", 20);
  settings.set<double>("AvgBondLength", 31.5);
  // Restoring replaces the whole set: the configuration number goes from 3 back to 0, the height
  // from 20 to 12, and the key added after the snapshot disappears.
  settings.restore(before);
  EXPECT_EQ(settings["CfgNumber"].intValue, 0);
  EXPECT_EQ(settings["CapitalHeight"].intValue, 12);
  EXPECT_FALSE(settings.has("AvgBondLength"));
}
