// The device's data container: the app's private folders.
//
// Models the sandbox container of the installed app: a home folder holding Documents/,
// Library/Caches/, Library/Application Support/, Library/Preferences/ and tmp/. Each path
// function creates its folder (and the parents) on demand and returns the path without a
// trailing slash. The home is set once at start-up (the program's --home) or by a test; by
// default it is the XDG data folder "zarbuto" ($XDG_DATA_HOME/zarbuto, else
// ~/.local/share/zarbuto; either only when absolute, else /tmp/zarbuto). Every path is absolute:
// a relative home is resolved against the working folder once, when it is set. The state lasts
// as long as the process (a worker's paths never come from freed memory).
// Not modelled: the container moving between launches, file protection classes, quotas.
// Thread contract: any thread. Changing the home is meant for start-up and tests, while no
// other thread uses the container.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Sets the container's home folder (created on demand). An empty path restores the default.
// Throws std::runtime_error when a relative path has no absolute form (no working folder).
void setContainerHome(const std::string& path);
std::string containerHome();
std::string documentsPath();
std::string libraryPath();
std::string cachesPath();              // Library/Caches
std::string applicationSupportPath();  // Library/Application Support
std::string preferencesPath();         // Library/Preferences
std::string temporaryPath();           // tmp

// Increases each time the home changes; holders of container files (the standard user
// defaults) compare it to know when to reload.
uint64_t containerGeneration();

}  // namespace platform
