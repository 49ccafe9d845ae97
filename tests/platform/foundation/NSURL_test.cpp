/*
 * Tests URL parsing into components, validation of raw text, and the percent-encoding helpers.
 * show flattens a parsed URL into one pipe-separated line, so each case is a single string.
 * Optional parts print as ~ when absent, while host and path are plain strings and print empty.
 */
#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// "scheme|user|host|port|path|query|fragment" with "~" for an absent part, or "invalid".
std::string show(std::string_view text) {
  std::optional<NSURL> url = NSURL::URLWithString(text);
  if (!url) return "invalid";
  // Only user, query and fragment are optional strings; port is handled on its own, so an empty
  // port as in h:/ also shows ~.
  auto opt = [](const std::optional<std::string>& s) { return s ? *s : std::string("~"); };
  return url->scheme() + "|" + opt(url->user()) + "|" + url->host() + "|" +
         (url->port() ? std::to_string(*url->port()) : "~") + "|" + url->path() + "|" +
         opt(url->query()) + "|" + opt(url->fragment());
}

TEST(NSURL, ParsesValidUrls) {
  struct Case {
    const char* text;
    const char* parts;
  } cases[] = {
      {"https://www.zarbuto.example", "https|~|www.zarbuto.example|~||~|~"},
      {"http://updates.zarbuto.example/ios/last.txt",
       "http|~|updates.zarbuto.example|~|/ios/last.txt|~|~"},
      {"http://127.0.0.1:8080/u2/update-20240101-20240201.zip?x=1#top",
       "http|~|127.0.0.1|8080|/u2/update-20240101-20240201.zip|x=1|top"},
      {"http://[::1]:9/", "http|~|::1|9|/|~|~"},
      {"http://user:pw@host/", "http|user:pw|host|~|/|~|~"},
      {"mailto:soporte@zarbuto.example?subject=Hola%20mundo",
       "mailto|~||~|soporte@zarbuto.example|subject=Hola%20mundo|~"},
      {"mailto:a@b.c?subject=%C2%BFQu%C3%A9%3F", "mailto|~||~|a@b.c|subject=%C2%BFQu%C3%A9%3F|~"},
      {"tel:+5378881234", "tel|~||~|+5378881234|~|~"},
      {"tel:/78881234", "tel|~||~|/78881234|~|~"},
      {"itms-apps://itunes.example/app/id000000000",
       "itms-apps|~|itunes.example|~|/app/id000000000|~|~"},
      {"http://h/a%20b", "http|~|h|~|/a b|~|~"},
      {"http://h/?q=a/b?c", "http|~|h|~|/|q=a/b?c|~"},
      {"http://", "http|~||~||~|~"},
      {"http://h:/", "http|~|h|~|/|~|~"},
      {"x-custom+v1.2:opaque", "x-custom+v1.2|~||~|opaque|~|~"},
      {"relative/path", "|~||~|relative/path|~|~"},
      {"/absolute/path?q", "|~||~|/absolute/path|q|~"},
      {"//host/p", "|~|host|~|/p|~|~"},
      {"www.zarbuto.example", "|~||~|www.zarbuto.example|~|~"},
      {"#frag", "|~||~||~|frag"},
  };
  // path() is percent-decoded while rawPath keeps the escapes, and the brackets around an IPv6
  // host are dropped. A query may hold / and ?. Text without a scheme parses as a relative path,
  // even one that looks like a host name.
  for (const Case& c : cases) EXPECT_EQ(show(c.text), c.parts) << c.text;
  EXPECT_TRUE(NSURL::URLWithString("tel:1")->isAbsolute());
  EXPECT_FALSE(NSURL::URLWithString("a/b")->isAbsolute());
  EXPECT_EQ(NSURL::URLWithString("http://h/a%20b")->rawPath(), "/a%20b");
  EXPECT_EQ(NSURL::URLWithString("http://h/x")->absoluteString(), "http://h/x");
}

TEST(NSURL, RejectsInvalidText) {
  const char* cases[] = {
      "",
      "tel:+53 7888 1234",  // spaces
      "mailto:a@b.c?subject=Hola mundo",
      "mailto:a@b.c?subject=¿Qué?",  // unencoded non-ASCII
      "http://zarbuto.example/ñandú",
      "http://bücher.example/",
      "http://h/%zz",  // bad escapes
      "http://h/%4",
      "http://h/100%",
      "http://h/a\"b",
      "http://h/<b>",
      "http://h/a\\b",
      "http://h/a^b",
      "http://h/a`b",
      "http://h/{x}",
      "http://h/a|b",
      "http://h/#a#b",
      "http://h/a[1]",
      "http://h/?a[1]=2",
      "http://h:80x/",
      "http://[::1/",
      "http://[zz]/",
      "http://h\t/",
      "http://h/\n",
      "1http://h/",  // a scheme starts with a letter
      ":no-scheme",
      "a:b:c/d e",
      "-x:y",
  };
  // Rejected text includes raw spaces, control characters and non-ASCII bytes, and escapes that
  // are not % plus two hex digits. So do quote, angle brackets, backslash, caret, backquote,
  // braces, bar and brackets outside an IPv6 host, a second #, a non-numeric port, and a scheme
  // that is empty or does not start with a letter.
  for (const char* text : cases) EXPECT_EQ(show(text), "invalid") << text;
}

TEST(NSURL, PercentEncodesQueryAndPathComponents) {
  struct Case {
    const char* text;
    const char* query;
    const char* path;
  } cases[] = {
      {"Hola mundo", "Hola%20mundo", "Hola%20mundo"},
      {"¿Qué?", "%C2%BFQu%C3%A9%3F", "%C2%BFQu%C3%A9%3F"},
      {"a&b=c+d#e", "a%26b%3Dc%2Bd%23e", "a%26b=c+d%23e"},
      {"soporte@zarbuto.example", "soporte%40zarbuto.example", "soporte@zarbuto.example"},
      {"safe-._~AZaz09", "safe-._~AZaz09", "safe-._~AZaz09"},
      {"a/b%", "a%2Fb%25", "a%2Fb%25"},
      {"", "", ""},
  };
  // The query encoder escapes & = + # / % @ and space, while the path encoder leaves = + @ as they
  // are. Decoding the query form gives the original text back, and both forms together always
  // build a URL that parses.
  for (const Case& c : cases) {
    EXPECT_EQ(percentEncodeQueryComponent(c.text), c.query) << c.text;
    EXPECT_EQ(percentEncodePathComponent(c.text), c.path) << c.text;
    EXPECT_EQ(percentDecode(c.query), c.text);
    // Encoded parts always make a valid URL.
    std::string url = "mailto:" + percentEncodePathComponent(c.text) +
                      "?subject=" + percentEncodeQueryComponent(c.text);
    EXPECT_TRUE(NSURL::URLWithString(url)) << url;
  }
  // A truncated escape or a non-hex digit makes percentDecode return no value.
  EXPECT_EQ(percentDecode("%4"), std::nullopt);
  EXPECT_EQ(percentDecode("%g0"), std::nullopt);
}

}  // namespace
}  // namespace platform
