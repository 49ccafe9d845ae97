// An event-driven XML parser as the platform's XML parser models it, over expat.
//
// The parser reads one UTF-8 document given at creation and reports, in document order, element
// starts (with attributes), character data and element ends to its delegate. The content of a
// CDATA section arrives as ordinary character data; the predefined entities and character
// references arrive decoded. A stretch of text may arrive in several pieces. Parsing stops at the
// first well-formedness error, which is reported once; events before the error have already been
// delivered.
// Defaults as on the platform: no namespace processing (names arrive as written, the namespace
// URI is empty), no external entities are loaded.
// Not modelled: namespace processing, comments, processing instructions, DTD events, streaming
// from a URL or stream, line and column numbers.
// Thread contract: one parser is used on one thread; parse() is synchronous and calls the
// delegate on the calling thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"

namespace platform {

class NSXMLParser;

// Receives the parser's events; every method does nothing unless overridden.
class NSXMLParserDelegate {
 public:
  virtual ~NSXMLParserDelegate() = default;

  virtual void didStartElement(NSXMLParser& parser, const std::string& elementName,
                               const std::string& namespaceURI, const std::string& qualifiedName,
                               const std::map<std::string, std::string>& attributes);
  virtual void foundCharacters(NSXMLParser& parser, const std::string& characters);
  virtual void didEndElement(NSXMLParser& parser, const std::string& elementName,
                             const std::string& namespaceURI, const std::string& qualifiedName);
  virtual void parseErrorOccurred(NSXMLParser& parser, const NSError& error);
};

// The domain of the parser's errors; the code is expat's error code.
inline constexpr const char* kNSXMLParserErrorDomain = "NSXMLParserErrorDomain";

class NSXMLParser final {
 public:
  // A parser over the given UTF-8 bytes.
  explicit NSXMLParser(std::string data);
  NSXMLParser(const NSXMLParser&) = delete;
  NSXMLParser& operator=(const NSXMLParser&) = delete;

  // The delegate is not owned; it must outlive every parse() call.
  void setDelegate(NSXMLParserDelegate* delegate) { delegate_ = delegate; }
  NSXMLParserDelegate* delegate() const { return delegate_; }

  // Parses the whole document. True when it was well formed and not aborted.
  // REQUIRES: not called from inside a delegate method; called at most once.
  bool parse();
  // From inside a delegate method: stops parsing after the current event; parse() returns
  // false and reports an error (code kAbortedCode).
  void abortParsing();

  // The error that stopped the last parse, if any.
  const std::optional<NSError>& parserError() const { return error_; }

  static constexpr int64_t kAbortedCode = 512;

 private:
  std::string data_;
  NSXMLParserDelegate* delegate_ = nullptr;  // not owned
  std::optional<NSError> error_;
  void* expat_ = nullptr;  // the expat parser during parse(), else null
  bool aborted_ = false;
  bool parsed_ = false;
};

}  // namespace platform
