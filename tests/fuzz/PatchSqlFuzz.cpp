// Patch statements, applied by the database object to a copy of the guide under its
// authorizer, as a downloaded patch is. An input is up to eight statements separated by NUL
// bytes; a last statement moves the version date on, so that a patch that passes is installed
// and opened.
#include "FuzzTarget.h"
#include "GuideSupport.h"
#include "platform/foundation/Log.h"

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
  std::filesystem::copy_file(fuzz::pristineGuide(),
                             platform::documentsPath() + "/zarbuto-20170301.db");
  const std::string patch = platform::applicationSupportPath() + "/update-20170301-20170315.db";
  if (!guide::buildPatch(statements, patch)) return 0;
  platform::NSUserDefaults::standardUserDefaults().setString("patch-available", patch);
  {
    std::shared_ptr<Restaurants> guide = Restaurants::create();  // applies the pending patch
    fuzz::drain();
    if (guide->ready()) guide->brief(1);
  }
  fuzz::drain();
  return 0;
}
