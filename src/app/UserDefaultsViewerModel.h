// The decisions of the user-defaults viewer: the pairs it lists and the deletion of a key.
//
// The pairs are every key and value the standard user defaults answer for (registered defaults
// included), sorted by key in code-point order. Values are shown in the platform's printed form,
// with every deployment setting's value (keys, passwords, server addresses) masked wherever it
// appears whole, so no secret is ever shown: a host inside an address or a key inside a list is
// masked, while the same digits inside a longer number ("5000000000" beside the store
// identifier "000000000") are another value and stay. Deleting a key removes it; when the defaults
// still answer for it (a registered default), its row comes back at the same place with the
// remaining value. Thread contract: main thread only. The user defaults object outlives the model.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

class UserDefaultsViewerModel {
 public:
  using Pair = std::pair<std::string, platform::PlistValue>;

  // What a deletion did to the table's rows.
  struct Deletion {
    std::size_t row = 0;      // the row deleted
    bool reinserted = false;  // a row inserted again at the same place
    // What became of the removal in the settings file (kept in memory when not written).
    platform::NSUserDefaults::SetResult saved = platform::NSUserDefaults::SetResult::stored;
  };

  static constexpr const char* kMask = "••••••";

  // The secrets are the values to mask; by default every deployment setting that has a value.
  explicit UserDefaultsViewerModel(platform::NSUserDefaults& defaults);
  UserDefaultsViewerModel(platform::NSUserDefaults& defaults, std::vector<std::string> secrets);
  UserDefaultsViewerModel(const UserDefaultsViewerModel&) = delete;
  UserDefaultsViewerModel& operator=(const UserDefaultsViewerModel&) = delete;

  // Reads the pairs afresh.
  void loadPairs();
  const std::vector<Pair>& pairs() const { return pairs_; }

  // REQUIRES: row < pairs().size().
  const std::string& keyAt(std::size_t row) const { return pairs_.at(row).first; }
  // REQUIRES: row < pairs().size(). The value's printed form with secrets masked.
  std::string valueTextAt(std::size_t row) const;

  // REQUIRES: row < pairs().size(). False for a key whose value is imposed (forced).
  bool canEdit(std::size_t row) const;
  // REQUIRES: row < pairs().size(). Removes the row's key and reloads the pairs.
  Deletion deleteRow(std::size_t row);

 private:
  platform::NSUserDefaults& defaults_;
  std::vector<std::string> secrets_;
  std::vector<Pair> pairs_;
};

// The text with every whole occurrence of every non-empty secret replaced by the mask: where
// the secret begins or ends with a digit, no digit runs on from it there; with a letter (or a
// character beyond ASCII), no letter. The same secret repeated is a border too.
std::string maskSecrets(std::string text, std::vector<std::string> secrets);

// The values of the deployment settings that have one.
std::vector<std::string> deploymentSecrets();
