/*
 * Pins the exact strings behind the shared user-default keys and the reload notification name.
 * Values already stored are found only under unchanged strings.
 */
#include "core/DefaultKeys.h"

#include <gtest/gtest.h>

#include "core/NotificationNames.h"

namespace {

TEST(DefaultKeys, NamesOfTheSharedUserDefaults) {
  EXPECT_STREQ(DefaultKeys::newestDatabaseKnown, "newest-database-known");
  EXPECT_STREQ(DefaultKeys::lastInternetUpdateCheck, "last-internet-update-check");
  EXPECT_STREQ(DefaultKeys::devUpdateAlwaysEnabled, "dev-update-always-enabled");
  // Here the constant's name and its string differ, and the string is what gets stored.
  EXPECT_STREQ(DefaultKeys::keepOldDatabases, "dev-keep-old-dbs");
  EXPECT_STREQ(DefaultKeys::downloaderState, "downloader-state");
  EXPECT_STREQ(DefaultKeys::fullDBURL, "full-db-url");
  EXPECT_STREQ(DefaultKeys::patchAvailable, "patch-available");
}

TEST(NotificationNames, NamesOfTheSharedNotifications) {
  EXPECT_STREQ(NotificationNames::restaurantsDidReload, "RestaurantsDidReload");
}

}  // namespace
