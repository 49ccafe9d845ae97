// Update folders for the whole-app benchmarks: a newer copy of a cached guide and the
// 10,000-statement patch that leads to it, laid out as `zarbuto-guide publish` lays out an
// update server's folder, and the "last.txt" that points the app at a running server.
// Thread contract: main thread of the benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchGuides.h"
#include "RawDatabase.h"
#include "guide/GuideBuilder.h"

namespace bench {

inline constexpr const char* kArchivePassword = "b3nch-Arch1ve";
inline constexpr int kUpdatePatchStatements = 10'000;

// A copy of the guide dated `date` (its version date changed with the bare engine), made once.
inline std::string datedCopy(const std::string& guide, const std::string& date,
                             const std::string& out) {
  if (std::filesystem::exists(out)) return out;
  std::filesystem::copy_file(guide, out);
  RawDatabase db(out, SQLITE_OPEN_READWRITE, kBenchGuideKey);
  if (!db.exec("UPDATE extras SET val = '" + date + "' WHERE key = 'version_date'"))
    throw std::runtime_error("cannot date the copy of the guide");
  return out;
}

// The patch's statements: place updates spread over the guide, then the new version date.
inline std::vector<std::string> updatePatchStatements(int places) {
  std::vector<std::string> statements;
  for (int i = 1; i < kUpdatePatchStatements; ++i) {
    const int id = 1 + static_cast<int>((static_cast<int64_t>(i) * 7919) % places);
    statements.push_back("UPDATE restaurants SET phone = '+53 7 8" + std::to_string(100000 + i) +
                         "', oof = 0 WHERE id = " + std::to_string(id));
  }
  statements.push_back(std::string("UPDATE extras SET val = '") + kPatchedDate +
                       "' WHERE key = 'version_date'");
  return statements;
}

// The folder of an update server in `folder` + "/patch-site" (made once): the guide of
// kPatchedDate and, when `withPatch`, the patch from kVersionDate to it ("download-site"
// without). Returns the folder.
inline std::string updateSite(const std::string& guide, int places, const std::string& folder,
                              bool withPatch) {
  const std::string site = folder + (withPatch ? "/patch-site" : "/download-site");
  if (std::filesystem::exists(site)) return site;
  const std::string newer = datedCopy(guide, kPatchedDate, folder + "/newer.db");
  std::vector<std::string> patches;
  if (withPatch) {
    const std::string patchFile = folder + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
    if (!guide::buildPatch(updatePatchStatements(places), patchFile))
      throw std::runtime_error("cannot build the patch");
    patches.push_back(patchFile);
  }
  std::string error;
  if (!guide::publishUpdateFolder(newer, site, "http://127.0.0.1:1", patches,
                                  std::string(kBenchGuideKey), std::string(kArchivePassword),
                                  nullptr, &error))
    throw std::runtime_error(error);
  return site;
}

// Points the site's update information at the server at `url` (its address changes every run).
inline void pointSiteAt(const std::string& site, const std::string& url) {
  std::ofstream(site + "/ios/last.txt")
      << kPatchedDate << "|" << url << "/ios/zarbuto-" << kPatchedDate << ".db\n";
}

}  // namespace bench
