/*
 * Drives NSXMLParser over small documents with a Recorder delegate that turns each callback into a
 * short string and joins them into one log. Each test compares that log with an expected string
 * and also checks what parse() returns and whether parserError() is set. The cases cover element
 * order, attributes, CDATA, character references, UTF-8 text and malformed input. On malformed
 * input the events before the error arrive, followed by exactly one error entry.
 */
#include "platform/foundation/NSXMLParser.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Records every event as a short line: "<name a=1>", "'text'", "</name>", "error <code>".
class Recorder final : public NSXMLParserDelegate {
 public:
  void didStartElement(NSXMLParser&, const std::string& name, const std::string& uri,
                       const std::string& qname,
                       const std::map<std::string, std::string>& attributes) override {
    std::string line = "<" + name;
    for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
    // Adds " ns" when either namespace argument is non-empty. No expected log contains it, so
    // every case expects both to be empty, even for the prefixed element a:b.
    if (!uri.empty() || !qname.empty()) line += " ns";
    events.push_back(line + ">");
  }
  void foundCharacters(NSXMLParser& parser, const std::string& text) override {
    // Pieces of one stretch are joined so the log does not depend on expat's buffering.
    if (!events.empty() && events.back().front() == '\'') {
      // Text events are the only entries that start with a quote, so later pieces go inside the
      // last one, just before its closing quote: "'a'" plus "b" becomes "'ab'".
      events.back().insert(events.back().size() - 1, text);
    } else {
      events.push_back("'" + text + "'");
    }
    // The abort comes after the text is recorded, so the matching text still shows in the log. An
    // empty abortOn never aborts.
    if (abortOn && text.find(*abortOn) != std::string::npos) parser.abortParsing();
  }
  void didEndElement(NSXMLParser&, const std::string& name, const std::string&,
                     const std::string&) override {
    events.push_back("</" + name + ">");
  }
  void parseErrorOccurred(NSXMLParser&, const NSError& error) override {
    events.push_back("error " + std::to_string(error.code));
  }

  // The entries are joined with no separator, which is the form the expected strings use.
  std::string log() const {
    std::string out;
    for (const std::string& e : events) out += e;
    return out;
  }

  std::vector<std::string> events;
  std::optional<std::string> abortOn;
};

struct Case {
  std::string document;
  std::string events;  // errors shown as "error" without the code
  bool ok;
};

// Cuts everything after the first "error ", so "<body>error 4" becomes "<body>error". The expected
// strings don't depend on the parser's numeric codes.
std::string withoutCodes(std::string log) {
  size_t at = log.find("error ");
  if (at != std::string::npos) log = log.substr(0, at) + "error";
  return log;
}

TEST(NSXMLParser, ReportsEventsInDocumentOrder) {
  const Case cases[] = {
      {"<body><p>a<b>b</b>c</p></body>", "<body><p>'a'<b>'b'</b>'c'</p></body>", true},
      {"<body x=\"1\" y='2'/>", "<body x=1 y=2></body>", true},
      {"<body><![CDATA[a & <b>]]></body>", "<body>'a & <b>'</body>", true},
      {"<body>a &amp; &lt;b&gt; &#65;&#x42;</body>", "<body>'a & <b> AB'</body>", true},
      {"<body>\n <p> x </p>\n</body>", "<body>'\n '<p>' x '</p>'\n'</body>", true},
      {"<?xml version=\"1.0\"?><a:b xmlns:a=\"u\">t</a:b>", "<a:b xmlns:a=u>'t'</a:b>", true},
      {"<body>ñandú ☕</body>", "<body>'ñandú ☕'</body>", true},
      // Errors: the events before the error arrive, then one error report.
      {"<body><p>a & b</p></body>", "<body><p>'a 'error", false},
      {"<body><p>a &nbsp; b</p></body>", "<body><p>'a 'error", false},
      {"<p>a</p><b>b</b>", "<p>'a'</p>error", false},
      {"<body><p>a</b></body>", "<body><p>'a'error", false},
      {"<body>open", "<body>'open'error", false},
      {"", "error", false},
      {"<body>\x01</body>", "<body>error", false},
      {"<body>\xff</body>", "<body>error", false},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    NSXMLParser parser(c.document);
    parser.setDelegate(&recorder);
    // A failed parse must return false, log the events up to the failure, and leave parserError
    // set. A successful one must leave parserError unset.
    EXPECT_EQ(parser.parse(), c.ok) << c.document;
    EXPECT_EQ(withoutCodes(recorder.log()), c.events) << c.document;
    EXPECT_EQ(parser.parserError().has_value(), !c.ok) << c.document;
  }
}

TEST(NSXMLParser, ErrorCarriesDomainAndMessage) {
  Recorder recorder;
  NSXMLParser parser("<body>a & b</body>");
  parser.setDelegate(&recorder);
  EXPECT_FALSE(parser.parse());
  ASSERT_TRUE(parser.parserError());
  EXPECT_EQ(parser.parserError()->domain, kNSXMLParserErrorDomain);
  EXPECT_FALSE(parser.parserError()->localizedDescription.empty());
}

TEST(NSXMLParser, LoadsNoExternalEntities) {
  Recorder recorder;
  // The DOCTYPE declares an external entity. The expected log reports no characters for &x;,
  // whatever parse() returns.
  NSXMLParser parser("<!DOCTYPE body [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><body>&x;</body>");
  parser.setDelegate(&recorder);
  parser.parse();
  EXPECT_EQ(recorder.log(), "<body></body>");
}

TEST(NSXMLParser, AbortStopsAfterTheCurrentEvent) {
  Recorder recorder;
  recorder.abortOn = "stop";
  NSXMLParser parser("<body><p>stop</p><p>more</p></body>");
  parser.setDelegate(&recorder);
  EXPECT_FALSE(parser.parse());
  // Nothing after the aborting text is reported, not even the closing </p>. The error entry
  // carries this exact code.
  EXPECT_EQ(recorder.log(), "<body><p>'stop'error 512");
}

TEST(NSXMLParser, WorksWithoutDelegate) {
  NSXMLParser parser("<body>x</body>");
  // With no delegate set, the events go nowhere and the parse still succeeds.
  EXPECT_TRUE(parser.parse());
}

}  // namespace
}  // namespace platform
