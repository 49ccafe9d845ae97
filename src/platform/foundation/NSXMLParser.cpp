/*
 * Runs expat over the whole document in one call and passes its element starts, character data and
 * element ends to the delegate through lambdas that get the parser back from expat's user data.
 * The expat handle exists only inside parse(), and expat_ points at it meanwhile so that
 * abortParsing can stop it. A failure becomes an NSError in kNSXMLParserErrorDomain, and the
 * delegate hears of it only after expat has stopped.
 */
#include "platform/foundation/NSXMLParser.h"

#include <expat.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace platform {

void NSXMLParserDelegate::didStartElement(NSXMLParser&, const std::string&, const std::string&,
                                          const std::string&,
                                          const std::map<std::string, std::string>&) {}
void NSXMLParserDelegate::foundCharacters(NSXMLParser&, const std::string&) {}
void NSXMLParserDelegate::didEndElement(NSXMLParser&, const std::string&, const std::string&,
                                        const std::string&) {}
void NSXMLParserDelegate::parseErrorOccurred(NSXMLParser&, const NSError&) {}

namespace {

struct ExpatDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

NSXMLParser::NSXMLParser(std::string data) : data_(std::move(data)) {}

bool NSXMLParser::parse() {
  // A non-null expat_ means a delegate method called this during a parse. parsed_ stays set, so a
  // second call throws even after a failed or aborted parse.
  if (expat_ != nullptr || parsed_) {
    throw std::logic_error("NSXMLParser::parse: a parser parses its document once");
  }
  parsed_ = true;
  // The deleter frees the expat parser on every exit, including an exception thrown by a delegate
  // method.
  std::unique_ptr<XML_ParserStruct, ExpatDeleter> expat(XML_ParserCreate("UTF-8"));
  if (!expat) throw std::runtime_error("NSXMLParser: out of memory");
  expat_ = expat.get();
  XML_SetUserData(expat.get(), this);
  XML_SetElementHandler(
      expat.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<NSXMLParser*>(data);
        if (self->delegate_ == nullptr || self->aborted_) return;
        std::map<std::string, std::string> attrs;
        // Expat passes attributes as a null-terminated array of alternating name and value
        // pointers, so two attributes take four entries followed by null.
        for (size_t i = 0; attributes[i] != nullptr; i += 2)
          attrs[attributes[i]] = attributes[i + 1];
        self->delegate_->didStartElement(*self, name, "", "", attrs);
      },
      [](void* data, const XML_Char* name) {
        auto* self = static_cast<NSXMLParser*>(data);
        if (self->delegate_ != nullptr && !self->aborted_)
          self->delegate_->didEndElement(*self, name, "", "");
      });
  XML_SetCharacterDataHandler(expat.get(), [](void* data, const XML_Char* text, int length) {
    auto* self = static_cast<NSXMLParser*>(data);
    if (self->delegate_ != nullptr && !self->aborted_ && length > 0) {
      self->delegate_->foundCharacters(*self, std::string(text, static_cast<size_t>(length)));
    }
  });

  bool ok = true;
  // XML_Parse takes an int length, so a document longer than INT_MAX is refused unparsed, with
  // expat's no-memory code.
  if (data_.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error_ = NSError::make(kNSXMLParserErrorDomain, XML_ERROR_NO_MEMORY, "document too large");
    ok = false;
  } else if (XML_Parse(expat.get(), data_.data(), static_cast<int>(data_.size()), 1) !=
             XML_STATUS_OK) {
    // A stop from abortParsing also makes XML_Parse fail, so aborted_ is what tells it apart from
    // a well-formedness error.
    if (aborted_) {
      error_ = NSError::make(kNSXMLParserErrorDomain, kAbortedCode, "parsing aborted");
    } else {
      XML_Error code = XML_GetErrorCode(expat.get());
      error_ = NSError::make(kNSXMLParserErrorDomain, code, XML_ErrorString(code));
    }
    ok = false;
  }
  // expat_ is cleared before parseErrorOccurred runs, so an abortParsing call from that method
  // does nothing.
  expat_ = nullptr;
  if (!ok && delegate_ != nullptr) delegate_->parseErrorOccurred(*this, *error_);
  return ok;
}

void NSXMLParser::abortParsing() {
  if (expat_ == nullptr) return;
  aborted_ = true;
  // XML_FALSE makes the stop final rather than resumable.
  XML_StopParser(static_cast<XML_ParserStruct*>(expat_), XML_FALSE);
}

}  // namespace platform
