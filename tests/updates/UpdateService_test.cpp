/*
 * Exercises UpdateService, the record of one discovered update server. The tests cover how its TXT
 * record yields the guide path and priority, how a resolved host and port become an http address,
 * and how equality, hashing and description treat a found record against a resolved one. txt()
 * builds raw TXT bytes and pathAndPriority() flattens the result to one string, so each table row
 * is a single comparison.
 */
#include "updates/UpdateService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A TXT record made of the entries, each with its length byte.
std::string txt(const std::vector<std::string>& entries) {
  // Each entry is preceded by one byte holding its length, the TXT wire form, so an entry must
  // stay under 256 bytes to fit that byte.
  std::string record;
  for (const std::string& entry : entries) {
    record.push_back(static_cast<char>(entry.size()));
    record += entry;
  }
  return record;
}

// "path priority" of a server resolved to h.local.:8080 with the TXT record.
std::string pathAndPriority(std::optional<std::string> record) {
  // Arguments are domain, type, name, resolved host, port and the optional TXT record; only the
  // record changes between cases.
  const UpdateService service("local.", "_zarbutoupdates._tcp.", "S", "h.local.", 8080, record);
  return service.path + " " + std::to_string(service.priority);
}

TEST(UpdateServiceTest, TheTXTRecordGivesThePathAndPriorityOrBothDefaults) {
  struct Case {
    std::string name;
    std::optional<std::string> record;
    std::string expected;
  };
  // The defaults are /ios/last.txt and 500. A priority counts only as a whole decimal in signed
  // 64-bit range, with at most one leading sign and no blanks; anything else keeps 500, while a
  // valid path in the same record still applies. A path gains a leading slash, keys match by exact
  // case, and the first of duplicate keys wins. Bytes that are not valid UTF-8, including overlong
  // forms, void the whole record like a malformed entry.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "/ios/last.txt 500"},
      {"empty (no bytes)", "", "/ios/last.txt 500"},
      {"empty (one zero byte)", std::string(1, '\0'), "/ios/last.txt 500"},
      {"both", txt({"iospath=/mirror/last.txt", "priority=50"}), "/mirror/last.txt 50"},
      {"a path without its slash", txt({"iospath=mirror/last.txt"}), "/mirror/last.txt 500"},
      {"an empty path", txt({"iospath="}), "/ 500"},
      {"a negative priority", txt({"priority=-3"}), "/ios/last.txt -3"},
      {"a plus sign", txt({"priority=+7"}), "/ios/last.txt 7"},
      {"letters", txt({"priority=abc"}), "/ios/last.txt 500"},
      {"a blank before", txt({"priority= 7"}), "/ios/last.txt 500"},
      {"a blank after", txt({"priority=7 "}), "/ios/last.txt 500"},
      {"digits then junk", txt({"priority=7x"}), "/ios/last.txt 500"},
      {"a sign alone", txt({"priority=-"}), "/ios/last.txt 500"},
      {"two signs", txt({"priority=--3"}), "/ios/last.txt 500"},
      {"no value", txt({"priority="}), "/ios/last.txt 500"},
      {"the largest", txt({"priority=9223372036854775807"}), "/ios/last.txt 9223372036854775807"},
      {"out of range", txt({"priority=9223372036854775808"}), "/ios/last.txt 500"},
      {"the smallest", txt({"priority=-9223372036854775808"}),
       "/ios/last.txt -9223372036854775808"},
      {"a decimal", txt({"priority=1.5"}), "/ios/last.txt 500"},
      {"a key of another case", txt({"Priority=10"}), "/ios/last.txt 500"},
      {"duplicate keys: the first counts", txt({"priority=10", "priority=20"}), "/ios/last.txt 10"},
      // Any entry without "=" makes the whole record invalid: the other entries are ignored.
      {"a key alone", txt({"iospath=/m/last.txt", "priority=50", "flag"}), "/ios/last.txt 500"},
      {"an empty entry among others", txt({"iospath=/m/last.txt", ""}), "/ios/last.txt 500"},
      {"a length past the end", txt({"iospath=/m/last.txt"}) + "\x20priority=5",
       "/ios/last.txt 500"},
      {"not UTF-8", txt({"priority=50", "iospath=/m\xff/last.txt"}), "/ios/last.txt 500"},
      {"an overlong UTF-8 form", txt({"iospath=/\xc0\xaf"}), "/ios/last.txt 500"},
      {"UTF-8 path",
       txt({"iospath=/gu\xc3\xad"
            "a/last.txt"}),
       "/gu\xc3\xad"
       "a/last.txt 500"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathAndPriority(c.record), c.expected) << c.name;
  }
}

TEST(UpdateServiceTest, TheAddressFormsOnlyFromAUsableHost) {
  struct Case {
    std::optional<std::string> host;
    std::string url;  // "none" when no address forms
  };
  // An address forms only from a resolved host that is a valid host name or IP literal. URL
  // characters, an empty host, a leading hyphen or an empty label give none. The scheme is http
  // with the port, an IPv6 literal is bracketed, and a trailing dot is kept.
  const std::vector<Case> cases = {
      {std::nullopt, "none"},  // unresolved
      {"h.local.", "http://h.local.:8080/ios/last.txt"},
      {"my-server_1.local", "http://my-server_1.local:8080/ios/last.txt"},
      {"10.0.0.5", "http://10.0.0.5:8080/ios/last.txt"},
      {"2001:db8::1", "http://[2001:db8::1]:8080/ios/last.txt"},
      {"a@b/c", "none"},
      {"evil.example/x?", "none"},
      {"", "none"},
      {"-bad.local", "none"},
      {"a..b", "none"},
  };
  for (const Case& c : cases) {
    // No TXT record is passed; the address depends only on host and port.
    const UpdateService service("local.", "_zarbutoupdates._tcp.", "S", c.host, 8080);
    // A record without an address prints "none" so it can be compared with the table.
    EXPECT_EQ(service.url ? service.url->absoluteString() : "none", c.url)
        << c.host.value_or("(unresolved)");
  }
}

TEST(UpdateServiceTest, RecordsAreOneServerByDomainTypeAndName) {
  const UpdateService found("local.", "_zarbutoupdates._tcp.", "Casa");
  const UpdateService resolved("local.", "_zarbutoupdates._tcp.", "Casa", "h.local.", 80);
  const UpdateService other("local.", "_zarbutoupdates._tcp.", "Otra");
  // Identity is domain, type and name: a resolved record equals, and hashes like, the unresolved
  // one it was found as, whatever its host and port.
  EXPECT_EQ(found, resolved);
  EXPECT_EQ(std::hash<UpdateService>()(found), std::hash<UpdateService>()(resolved));
  EXPECT_FALSE(found == other);
  EXPECT_EQ(found.description(), "UpdateService(local. _zarbutoupdates._tcp. \"Casa\" unresolved)");
  EXPECT_EQ(resolved.description(),
            "UpdateService(local. _zarbutoupdates._tcp. \"Casa\" resolved:h.local.:80)");
  // A record built from identity alone starts with port -1, priority 0 (not the 500 that a
  // resolved record without TXT gets) and a date at the 1970 epoch.
  EXPECT_EQ(found.port, -1);
  EXPECT_EQ(found.priority, 0);
  EXPECT_EQ(found.date.timeIntervalSince1970, 0);
}

}  // namespace
