// What an update site serves, read as phones read it, beside a guide about to be published into
// it: whether the site can be known at all, whether the guide goes against what phones already
// took, and whether the archives the site holds for the guide's date lead to it.
//
// Two guides are the same guide when they hold the same data (GuideData.h): the same bytes, or
// the same guide built again (`apply` again, `synthetic` with the same seed). Phones that took
// one hold what the other would give them.
// Thread contract: free functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace guide {

// What publishing the guide at `guidePath`, of version date `date`, into `folder` finds of what
// the folder serves.
struct ServedSite {
  // Why its last.txt cannot be read as the app reads it: not a regular file (a FIFO, a link to
  // one; never waited on), unreadable for this run (no permission), longer than the app reads,
  // or not update info the app reads ("\u00a020170401|…" it reads). What the site serves is then
  // not known: publishing is refused.
  std::optional<std::string> unreadable;
  // Why the guide goes against what the site serves: it serves a newer one; or, under the date
  // it serves, the file its address names (whatever its name) is another guide or is not in
  // the folder; or the folder holds another guide under the guide's date (zarbuto-DATE.db),
  // which may have been served. Nothing when it serves none, an older one or the same guide.
  std::optional<std::string> fault;
  // Whether the folder holds the same guide under the guide's date (ios/zarbuto-DATE.db): only
  // then do the archives it holds for that date (ios/u2/update-FROM-DATE.zip) lead to the guide.
  bool sameGuideHeld = false;
};

// Reads the site in `folder` beside the guide at `guidePath`, comparing guides with the key (the
// deployment setting GuideKey unless given).
ServedSite checkServedSite(const std::string& guidePath, const std::string& date,
                           const std::string& folder,
                           const std::optional<std::string>& key = std::nullopt);

}  // namespace guide
