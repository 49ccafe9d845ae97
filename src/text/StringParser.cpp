/*
 * Turns markup into styled text by acting as delegate of the XML reader over it. A start tag
 * closes the pending text as a run and pushes the sheet's style for that tag, merged over the
 * style in force. Character data collects in currentText_. An end tag closes the run and pops a
 * style. The stack starts with baseStyle and keeps it, so back() always has a style. render wraps
 * construction, parse and taking the result.
 */
#include "text/StringParser.h"

#include <stdexcept>

#include "platform/uikit/UIFont.h"

using platform::NSAttributes;
using platform::NSMutableParagraphStyle;
using platform::UIFont;

StringParser::StringParser(std::string markup, std::shared_ptr<const RichString> R)
    : styleStack_{baseStyle()}, parser_(std::move(markup)), R_(std::move(R)) {
  // Checked here so that pushStyle can dereference R_ without testing it.
  if (!R_) throw std::invalid_argument("StringParser needs a style sheet");
  parser_.setDelegate(this);
}

platform::NSAttributedString StringParser::render(std::string markup,
                                                  std::shared_ptr<const RichString> R) {
  StringParser parser(std::move(markup), std::move(R));
  parser.parse();
  return parser.attributedString();
}

void StringParser::parse() {
  parser_.parse();
}

const StyleSpec& StringParser::baseStyle() {
  // Built on the first call and shared by every parser; only the font name and size are set, so
  // every other field stays unset.
  static const StyleSpec base = [] {
    StyleSpec spec;
    UIFont system = UIFont::systemFontOfSize(UIFont::systemFontSize());
    spec.fontName = system.fontName();
    spec.fontSize = UIFont::systemFontSize();
    return spec;
  }();
  return base;
}

void StringParser::closeRange() {
  if (currentText_.empty()) return;
  const StyleSpec& style = styleStack_.back();
  NSAttributes attributes;
  // baseStyle sets both font name and size, and mergedOver falls back to the lower style, so every
  // style on the stack has both.
  if (style.fontName && style.fontSize) {
    attributes.font = UIFont::fontWithName(*style.fontName, *style.fontSize);
  }
  attributes.foregroundColor = style.color;
  if (style.alignment || style.line_height) {
    NSMutableParagraphStyle paragraph;
    if (style.alignment) paragraph.setAlignment(*style.alignment);
    if (style.line_height) paragraph.setLineHeightMultiple(*style.line_height);
    attributes.paragraphStyle = paragraph;
  }
  attributes.baselineOffset = style.baseline_offset;
  attributedString_.append(std::move(currentText_), attributes);
  // Cleared after the move because a moved-from string has an unspecified value.
  currentText_.clear();
}

void StringParser::pushStyle(const std::string& elementName) {
  closeRange();
  const StyleSpec* spec = R_->lookup(elementName);
  // A tag the sheet lacks still pushes a copy of the style in force, so its end tag has one entry
  // to pop.
  styleStack_.push_back(spec != nullptr ? spec->mergedOver(styleStack_.back())
                                        : styleStack_.back());
}

void StringParser::didStartElement(platform::NSXMLParser&, const std::string& elementName,
                                   const std::string&, const std::string&,
                                   const std::map<std::string, std::string>&) {
  pushStyle(elementName);
}

void StringParser::foundCharacters(platform::NSXMLParser&, const std::string& characters) {
  currentText_ += characters;
}

void StringParser::didEndElement(platform::NSXMLParser&, const std::string&, const std::string&,
                                 const std::string&) {
  closeRange();
  // The reader guarantees that ends match starts, so the base style is never popped.
  if (styleStack_.size() > 1) styleStack_.pop_back();
}

void StringParser::parseErrorOccurred(platform::NSXMLParser&, const platform::NSError&) {}
