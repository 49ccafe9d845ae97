// The names the app shell shares with the rest of the app: user-defaults keys of the settings,
// the subscription and the developer switches, and the notification names it posts or hears.
//
// Plain text constants; any thread. The keys that layers below the app share are named in
// core/DefaultKeys.h and only aliased here; the ones written here belong to the shell's own screens
// and are read elsewhere only where a screen follows a setting (the lists follow
// "show-closed-places").
#pragma once

#include "core/DefaultKeys.h"

namespace appkeys {

// Settings the settings screen writes (registered defaults come from the bundle's "Defaults").
inline constexpr const char* kShowClosedPlaces = "show-closed-places";
// The analytics switch: true lets the usage-analytics reporter report; launch reads it.
inline constexpr const char* kAnalyticsEnabled = "analytics-enabled";

// SMS subscription.
inline constexpr const char* kSubscriptionProvinces = "subscription-provinces";
inline constexpr const char* kSubscriptionScreenSeen = "subscription-screen-seen";

// Developer mode and its switches.
inline constexpr const char* kDeveloperModeEnabled = "developer-mode-enabled";
inline constexpr const char* kDevEnableNotifications = "dev-enable-notifications";
inline constexpr const char* kDevEnableOpinions = "dev-enable-opinions";
inline constexpr const char* kDevUpdateAlwaysEnabled = DefaultKeys::devUpdateAlwaysEnabled;
inline constexpr const char* kDevKeepOldDbs = DefaultKeys::keepOldDatabases;
inline constexpr const char* kDevEnableSubscribe = "dev-enable-subscribe";

// Notifications.
inline constexpr const char* kReloadRestaurantsNotification = "ZarbutoReloadRestaurants";
inline constexpr const char* kUserSubscriptionChangedNotification =
    "ZarbutoUserSubscriptionChanged";
inline constexpr const char* kReloadInfoScreenNotification = "ZarbutoReloadInfoScreen";
inline constexpr const char* kMyPlacesExploreNotification = "MyPlacesExplore";

}  // namespace appkeys
