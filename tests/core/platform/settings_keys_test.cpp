/*
 * Holds the README's settings table and settings_keys::all to each other. The table is read as raw
 * lines and compared whole with rows built from the code's list, so order, wording and spacing
 * must all agree; a second test keeps the keys unique.
 */
#include "core/platform/settings_keys.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "support/build_folders.hpp"

namespace peakwell {
namespace {

// The README's settings table as rows of text, from its header line to the
// first line after it that is not a table row.
std::vector<std::string> readmeSettingsRows() {
    std::ifstream readme(testing::sourceFolder() + "/README.md");
    std::vector<std::string> rows;
    bool inSettings = false;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) {
            // A heading after the table has begun ends the search, while an earlier one just
            // switches the section on or off.
            if (inTable) break;
            inSettings = line == "## Settings";
            continue;
        }
        if (!inSettings) continue;
        if (line.starts_with("|")) {
            inTable = true;
            rows.push_back(line);
        } else if (inTable) {
            break;
        }
    }
    return rows;
}

// Has to match the README's layout to the character, backticks around key and owner included.
std::string rowOf(const SettingsKey& entry) {
    return std::string("| `") + entry.key + "` | " + entry.type + " | " + entry.defaultValue + " | `" + entry.owner +
           "` |";
}

TEST(SettingsKeysTest, TheReadmeListsExactlyTheKeysOfTheTable) {
    std::vector<std::string> expected{"| Key | Type | Default | Owner |", "|---|---|---|---|"};
    for (const auto& entry : settings_keys::all) expected.push_back(rowOf(entry));
    EXPECT_EQ(readmeSettingsRows(), expected);
}

TEST(SettingsKeysTest, EveryKeyIsListedOnce) {
    std::set<std::string> keys;
    // The second part of insert's result is false for a key already in the set.
    for (const auto& entry : settings_keys::all) EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
}

}  // namespace
}  // namespace peakwell
