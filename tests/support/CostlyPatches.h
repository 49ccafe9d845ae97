// Patches whose result costs the app far more than the guide they start from, as updates found
// them: each is small and each was taken before the app judged a guide by its cost
// (database/GuideCost.h).
// Header-only. Thread contract: constant values; any thread.
#pragma once

#include <string>
#include <vector>

namespace costly_patches {

// `count` rows drawn from a cross join of the guide's places and price ranks (the patch rules
// allow no recursive statement): at most the places and the price ranks cubed.
inline std::string rowsDrawn(int count) {
  return " FROM restaurants a, restaurants b, restaurants c, price_ranks d, price_ranks e, "
         "price_ranks f LIMIT " +
         std::to_string(count);
}

// `app_campaigns` made again without its key, then 3,000 campaigns of the identifier 1 and 3,000
// pictures of it: Discover's join of the campaigns and their pictures yields 9,000,000 rows, at
// every launch (Discover) and every card. The patch file is 8 KB.
inline std::vector<std::string> campaignsOfOneIdentifier(int count = 3000) {
  return {
      "CREATE TABLE campaigns_before AS SELECT * FROM app_campaigns",
      "DROP TABLE app_campaigns",
      "CREATE TABLE app_campaigns(id INTEGER, action TEXT, action_value TEXT, action_value_en "
      "TEXT, position INTEGER, valid_to TEXT)",
      "INSERT INTO app_campaigns SELECT * FROM campaigns_before",
      "DROP TABLE campaigns_before",
      "INSERT INTO app_campaigns(id, action, action_value, action_value_en, position, valid_to) "
      "SELECT 1, 'url', 'https://example.com/', 'https://example.com/', 1, '2999-12-31'" +
          rowsDrawn(count),
      "INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any'" + rowsDrawn(count),
  };
}

// `count` rows added to `extras`, which the app reads at every launch (its version, expiry
// date, version label and the phone number are each looked for among all its rows).
inline std::vector<std::string> extrasRows(int count) {
  return {"INSERT INTO extras(key, val) SELECT 'note', 'a note'" + rowsDrawn(count)};
}

}  // namespace costly_patches
