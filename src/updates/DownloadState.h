// What the downloader is fetching, as text: stored in the user defaults ("downloader-state")
// and with each background transfer (its task description), so that a transfer that finishes
// in a later run of the app is still known for what it is.
// Thread contract: values and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class DownloadState { Idle, DownloadingLastTxt, DownloadingDB, DownloadingPatch };

inline const char* rawValue(DownloadState state) {
  switch (state) {
    case DownloadState::Idle:
      return "Idle";
    case DownloadState::DownloadingLastTxt:
      return "DownloadingLastTxt";
    case DownloadState::DownloadingDB:
      return "DownloadingDB";
    case DownloadState::DownloadingPatch:
      return "DownloadingPatch";
  }
  return "Idle";
}

// The state a text names; nothing for any other text.
inline std::optional<DownloadState> downloadStateNamed(std::string_view text) {
  for (DownloadState state : {DownloadState::Idle, DownloadState::DownloadingLastTxt,
                              DownloadState::DownloadingDB, DownloadState::DownloadingPatch}) {
    if (text == rawValue(state)) return state;
  }
  return std::nullopt;
}
