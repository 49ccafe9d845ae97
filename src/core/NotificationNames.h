// Names of the notifications that one layer posts and later layers hear: each name is written
// here once. Notifications that stay within one component are named with it.
// Thread contract: compile-time constants; any thread.
#pragma once

struct NotificationNames {
  NotificationNames() = delete;

  // Posted (no object) on the main thread by the database object after it reopened its guide.
  static constexpr const char* restaurantsDidReload = "RestaurantsDidReload";
};
