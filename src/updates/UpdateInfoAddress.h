// The address of the update-info file, which the update checker and the downloader's lookup read.
// Thread contract: any thread.
#pragma once

#include <string>

// "https://" + the deployment setting UpdateServerHost + "/ios/last.txt". A setting that names
// its scheme ("http://127.0.0.1:8080") is used as the start of the address as it is. "" when the
// setting is missing. Read from the setting at each call.
std::string updateInfoURL();

// The update-info address for an update-server host setting, as updateInfoURL() builds it.
std::string updateInfoURLForHost(std::string host);
