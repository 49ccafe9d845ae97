// Patch statements, applied by the database object to a copy of the guide under its
// authorizer, as a downloaded patch is. An input is up to eight statements separated by NUL
// bytes; a last statement moves the version date on, so that a patch that passes is installed
// and opened. Whatever the input, the guide in use afterwards is the only guide in Documents,
// passes "PRAGMA quick_check", and is either the old guide unchanged or the patched one; no
// patch is left pending.
#include <fstream>
#include <iostream>
#include <iterator>

#include "FuzzTarget.h"
#include "GuideSupport.h"
#include "platform/foundation/Log.h"

namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The version date of a guide when it passes "PRAGMA quick_check"; nothing otherwise.
std::optional<std::string> soundVersion(const std::string& path) {
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return std::nullopt;
  std::optional<std::string> version;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(platform::deploymentSetting("GuideKey"))) return;
    auto check = db.executeQuery("PRAGMA quick_check");
    if (!check || !check->next() || check->stringForColumn(0) != "ok") return;
    check->close();
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date'");
    if (rows && rows->next()) version = rows->stringForColumn(0);
  });
  queue->close();
  return version;
}

// Stops the run (a finding) when the outcome is not one the app may leave.
void expectOutcome(const std::string& inUse) {
  std::vector<std::string> guides;
  for (const auto& entry : std::filesystem::directory_iterator(platform::documentsPath()))
    guides.push_back(entry.path().filename().string());
  std::string fault;
  const std::string name = std::filesystem::path(inUse).filename().string();
  const std::optional<std::string> version = soundVersion(inUse);
  if (guides.size() != 1 || guides.front() != name) {
    fault = "Documents holds other files than the guide in use";
  } else if (!version) {
    fault = "the guide in use does not pass quick_check";
  } else if (name == "zarbuto-20170301.db") {
    if (bytesOf(inUse) != bytesOf(fuzz::pristineGuide())) fault = "the old guide was changed";
  } else if (name != "zarbuto-20170315.db" || *version != "20170315") {
    fault = "the guide in use is neither the old guide nor the patched one";
  }
  if (platform::NSUserDefaults::standardUserDefaults().stringForKey("patch-available"))
    fault = "a patch is left pending";
  if (fault.empty()) return;
  std::cerr << "PatchSql: " << fault << " (" << name << ")\n";
  std::abort();
}

}  // namespace

void fuzz::setUp() {
  setUpPlatform();
  useCheapKeyDerivation();
  pristineGuide();
}

std::vector<std::string> fuzz::seeds() {
  using namespace std::string_literals;
  return {
      "UPDATE restaurants SET name='Casa Pepe' WHERE id=1"s,
      "INSERT INTO cuisines(id, name_es, name_en) VALUES (99, 'Nueva', 'New')\0"
      "DELETE FROM restaurants_cuisines WHERE cuisine_id=1"s,
      "CREATE TABLE t(a)\0INSERT INTO t SELECT id FROM restaurants\0DROP TABLE t"s,
      "CREATE INDEX i ON restaurants(name)\0CREATE VIEW v AS SELECT name FROM restaurants"s,
      "ATTACH DATABASE '/tmp/x.db' AS x"s,
      "PRAGMA writable_schema=1"s,
      "DROP TABLE restaurants"s,
      "CREATE TABLE n AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<500) "
      "SELECT x FROM c"s,
      "UPDATE restaurants SET name=upper(name), phone=replace(phone, ' ', '')"s,
      "SELECT load_extension('x')"s,
      "BEGIN\0COMMIT"s,
      "CREATE VIEW v AS SELECT hex(randomblob(8)) AS x"s,
      "CREATE TEMP VIEW v AS SELECT name FROM restaurants\0DROP VIEW v"s,
      "UPDATE restaurants SET phone = CASE id WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE phone END"s,
      "CREATE TABLE t(v)\0INSERT INTO t VALUES (hex(hex(hex('x'))))\0"
      "INSERT INTO t SELECT v FROM t\0INSERT INTO t SELECT v FROM t"s,
      "UPDATE extras SET val = '99991231' WHERE key = 'version_date'\0DELETE FROM extras"s,
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::text(data, size);
  std::vector<std::string> statements;
  for (size_t start = 0; start <= input.size() && statements.size() < 8;) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    statements.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  statements.push_back("UPDATE extras SET val='20170315' WHERE key='version_date'");

  platform::LogCapture quiet;
  fuzz::clearContainer();
  // Bounds that keep an input within the fuzzer's time-out (the clock is the manual one, so
  // the bound on time never trips here): work, the largest value, the engine's memory.
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  defaults.setInteger("max-patch-work", 50'000'000);
  defaults.setInteger("max-patch-value-bytes", 16 << 20);
  defaults.setInteger("max-patch-memory", 256 << 20);
  std::filesystem::copy_file(fuzz::pristineGuide(),
                             platform::documentsPath() + "/zarbuto-20170301.db");
  const std::string patch = platform::applicationSupportPath() + "/update-20170301-20170315.db";
  if (!guide::buildPatch(statements, patch)) return 0;
  platform::NSUserDefaults::standardUserDefaults().setString("patch-available", patch);
  {
    std::shared_ptr<Restaurants> guide = Restaurants::create();  // applies the pending patch
    fuzz::drain();
    if (!guide->ready()) {
      std::cerr << "PatchSql: no guide in use\n";
      std::abort();
    }
    guide->brief(1);
    expectOutcome(guide->databasePath());
  }
  fuzz::drain();
  return 0;
}
