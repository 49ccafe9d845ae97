// Renders markup into styled text with the styles of a sheet.
//
// Markup is a small XML document whose element names are tags of the sheet, e.g.
//   "<body><p><b><![CDATA[" + place + "]]></b> / <![CDATA[" + offer + "]]></p></body>".
// Each element pushes its tag's style merged over the style in force (a tag without a rule
// changes nothing); the text collected up to each element boundary becomes one run with the
// style in force: font (when the platform has that face), colour, paragraph style (only when
// alignment or line height is set) and baseline offset. Character data is kept verbatim; CDATA
// content is plain text. The base style is the system font at the standard size.
// At the first well-formedness error the reader stops: the runs made so far are the result and
// the text collected since the last element boundary is dropped. Nothing is printed.
// Data and localised texts must be put into markup with escapeForCData / escapeForMarkup
// (text/MarkupEscaping.h).
// Thread contract: one parser serves one text on one thread; the sheet is shared read-only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSXMLParser.h"
#include "platform/uikit/NSAttributedString.h"
#include "text/RichString.h"
#include "text/StyleSpec.h"

class StringParser final : public platform::NSXMLParserDelegate {
 public:
  // REQUIRES: R is not null.
  StringParser(std::string markup, std::shared_ptr<const RichString> R);
  StringParser(const StringParser&) = delete;
  StringParser& operator=(const StringParser&) = delete;

  // The styled text of a whole markup text (create, parse, take the result).
  static platform::NSAttributedString render(std::string markup,
                                             std::shared_ptr<const RichString> R);

  // Reads the whole markup; the result is complete when it returns. Call once.
  void parse();

  // The result (grows by one run at a time while parsing).
  platform::NSMutableAttributedString& attributedString() { return attributedString_; }
  const platform::NSMutableAttributedString& attributedString() const { return attributedString_; }
  // Text collected since the last run was appended.
  std::string& currentText() { return currentText_; }
  // The base style first, then one style per open element.
  const std::vector<StyleSpec>& styleStack() const { return styleStack_; }
  // The XML parser over the markup, with this object as its delegate. parser().parse() is the
  // same as parse().
  platform::NSXMLParser& parser() { return parser_; }
  const std::shared_ptr<const RichString>& R() const { return R_; }

  // Appends the collected text as one run in the style in force (nothing when none collected).
  void closeRange();

  // The style in force before any element: the system font at the system font size.
  static const StyleSpec& baseStyle();

  // NSXMLParserDelegate
  void didStartElement(platform::NSXMLParser& parser, const std::string& elementName,
                       const std::string& namespaceURI, const std::string& qualifiedName,
                       const std::map<std::string, std::string>& attributes) override;
  void foundCharacters(platform::NSXMLParser& parser, const std::string& characters) override;
  void didEndElement(platform::NSXMLParser& parser, const std::string& elementName,
                     const std::string& namespaceURI, const std::string& qualifiedName) override;
  void parseErrorOccurred(platform::NSXMLParser& parser, const platform::NSError& error) override;

 private:
  void pushStyle(const std::string& elementName);

  platform::NSMutableAttributedString attributedString_;
  std::string currentText_;
  std::vector<StyleSpec> styleStack_;
  platform::NSXMLParser parser_;
  std::shared_ptr<const RichString> R_;
};
