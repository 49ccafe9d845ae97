// The reader of tables for the screen walk: sections, visible rows with what they hold, and the
// rows outside the visible area; and the line for a scroll view's hidden content.
#include "platform/device/ScreenWalk.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKitTexts.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace platform::screen_walk {

namespace {

using Kind = ScreenElement::Kind;

// Maps each accessory to the word placed in a row's note; none gives an empty word, so the note
// stays empty.
std::string accessoryName(UITableViewCellAccessoryType type) {
  switch (type) {
    case UITableViewCellAccessoryType::none:
      return "";
    case UITableViewCellAccessoryType::disclosureIndicator:
      return "disclosure";
    case UITableViewCellAccessoryType::detailDisclosureButton:
      return "info disclosure";
    case UITableViewCellAccessoryType::checkmark:
      return "checkmark";
    case UITableViewCellAccessoryType::detailButton:
      return "info";
  }
  // Reached only by a value outside the listed cases, which adds no word either.
  return "";
}

// "3 rows", "1 more row", …
std::string rows(int count, const char* more = "") {
  // The count goes first, `more` between it and the noun: rows(1) is "1 row", rows(2, " more") is
  // "2 more rows".
  return std::to_string(count) + more + (count == 1 ? " row" : " rows");
}

// The texts and controls of a row's cell: labels give texts, controls become elements of the
// row (appended to `out`), hidden and transparent views show nothing.
void readCell(UIView& view, const Place& place, std::vector<ScreenElement>& out,
              std::vector<std::string>& texts) {
  // Hiding a view hides everything under it, so the walk stops here for the whole subtree.
  if (view.isHidden() || view.alpha() < 0.01) return;
  // A label ends the descent: views inside a label add no texts of their own.
  if (auto* label = dynamic_cast<UILabel*>(&view)) {
    if (!label->text().empty()) texts.push_back(labelText(*label));
    return;
  }
  // These controls become elements of their own; their subviews are read by readControl, not
  // searched here for labels.
  if (dynamic_cast<UIButton*>(&view) || dynamic_cast<UISwitch*>(&view) ||
      dynamic_cast<UITextField*>(&view) || dynamic_cast<UITextView*>(&view) ||
      dynamic_cast<UIProgressView*>(&view)) {
    const size_t first = out.size();
    readControl(view, place, out);
    // Only the elements this control appended, from `first` on, are marked as parts of the row.
    for (size_t i = first; i < out.size(); ++i) out[i].inRow = true;
    return;
  }
  for (auto& sub : view.subviews()) readCell(*sub, place, out, texts);
}

}  // namespace

// Reads the cell into a scratch list that is then thrown away, so only the texts leave: label
// texts in view order first, then every non-empty control text.
std::vector<std::string> cellTexts(UIView& cell) {
  std::vector<ScreenElement> controls;
  std::vector<std::string> texts;
  for (auto& sub : cell.subviews()) readCell(*sub, Place{}, controls, texts);
  for (const ScreenElement& control : controls) {
    if (!control.text.empty()) texts.push_back(control.text);
  }
  return texts;
}

namespace {

// Appends the row, then its parts, and fills the row in last, when all of its parts are known.
void readRow(UITableView& table, const std::shared_ptr<UITableView>& shared,
             const NSIndexPath& path, const Place& place, std::vector<ScreenElement>& out) {
  auto cell = table.cellForRowAtIndexPath(path);
  // A row the table gives no cell for adds nothing.
  if (!cell) return;
  const size_t row = add(out, Kind::row, place, cell);
  const size_t firstPart = out.size();
  std::vector<std::string> texts;
  for (auto& sub : cell->subviews()) readCell(*sub, place, out, texts);
  if (table.showsDeleteControl(path)) add(out, Kind::deleteControl, place, cell);
  if (table.deleteConfirmationRow() == path) {
    out[add(out, Kind::deleteConfirmation, place, cell)].text = uikitText(UIKitText::deleteRow);
  }

  // Taken after the last append to `out`; a reference taken earlier could be left dangling when
  // the vector grows.
  ScreenElement& r = out[row];
  r.table = shared;
  r.indexPath = path;
  r.texts = texts;
  // Texts "Milk" and "2 l" make the row's text "Milk | 2 l".
  for (auto& t : texts) r.text += (r.text.empty() ? "" : " | ") + t;
  r.note = accessoryName(cell->accessoryType());
  // A selected row with a disclosure accessory gets the note "disclosure selected".
  if (cell->isSelected()) r.note += std::string(r.note.empty() ? "" : " ") + "selected";
  for (size_t i = firstPart; i < out.size(); ++i) {
    ScreenElement& part = out[i];
    part.inRow = true;
    part.table = shared;
    part.indexPath = path;
    // A switch takes the whole row's text as its caption, since its own text does not say what it
    // switches.
    if (part.kind == Kind::toggle) part.caption = out[row].text;
    if (part.kind == Kind::deleteControl) {
      part.text = out[row].text;
      part.texts = texts;
    }
  }
}

}  // namespace

// The table element sits at the walk's depth; its index titles, sections, rows and offscreen lines
// sit one level deeper.
void readTable(UITableView& table, const Place& place, std::vector<ScreenElement>& out) {
  auto shared = std::static_pointer_cast<UITableView>(table.sharedFromThis());
  out[add(out, Kind::table, place, shared)].table = shared;
  Place inside = place;
  ++inside.depth;

  // The section index at the table's edge, dimmed while its colour is translucent.
  const std::vector<std::string> titles = table.sectionIndexTitles();
  // With no index colour set, the alpha stays 1 and no title is marked dimmed.
  double indexAlpha = 1;
  if (const auto& colour = table.sectionIndexColor())
    colour->getRed(nullptr, nullptr, nullptr, &indexAlpha);
  for (size_t i = 0; i < titles.size(); ++i) {
    auto& e = out[add(out, Kind::indexTitle, inside, shared)];
    e.text = titles[i];
    e.index = int(i);
    e.table = shared;
    if (indexAlpha < 1) e.note = "dimmed";
  }

  const std::vector<NSIndexPath> visible = table.indexPathsForVisibleRows();
  int total = 0;
  int above = 0;
  // With sections of 5 and 8 rows and the first visible path at section 1, row 2, above is 5 + 2 =
  // 7; with 4 rows visible, below is 13 − 7 − 4 = 2.
  for (int s = 0; s < table.numberOfSections(); ++s) {
    const int count = table.numberOfRowsInSection(s);
    total += count;
    if (!visible.empty() && s < visible.front().section) above += count;
    if (!visible.empty() && s == visible.front().section) above += visible.front().row;
  }
  // With no visible rows, every row counts as below.
  if (visible.empty()) above = 0;
  const int below = total - above - int(visible.size());
  if (above > 0) {
    const size_t i = add(out, Kind::offscreen, inside, shared);
    out[i].text = rows(above) + " above";
    out[i].table = shared;
  }

  int lastSection = -1;
  for (const NSIndexPath& path : visible) {
    // A section title is written once, before the first visible row of its section.
    if (path.section != lastSection) {
      lastSection = path.section;
      std::string title;
      if (auto header = table.headerViewForSection(path.section)) title = firstText(*header);
      // The table's data source gives the title only when no header view shows any text.
      if (title.empty() && table.dataSource()) {
        title = table.dataSource()->titleForHeaderInSection(table, path.section).value_or("");
      }
      if (!title.empty()) {
        const size_t s = add(out, Kind::section, inside, shared);
        out[s].text = title;
        out[s].table = shared;
        out[s].indexPath = path;
      }
    }
    readRow(table, shared, path, inside, out);
  }

  if (below > 0) {
    const size_t i = add(out, Kind::offscreen, inside, shared);
    // "more" is added only when rows are visible: "3 rows below" when none are, "2 more rows
    // below" when some are.
    out[i].text = rows(below, visible.empty() ? "" : " more") + " below";
    out[i].table = shared;
  }
}

void readScrollEdges(UIScrollView& scrollView, const Place& place,
                     std::vector<ScreenElement>& out) {
  // A scroll view that cannot scroll gets no line, whatever its content size.
  if (!scrollView.isScrollEnabled()) return;
  const CGRect bounds = scrollView.bounds();
  const CGSize content = scrollView.contentSize();
  const UIEdgeInsets insets = scrollView.contentInset();
  std::vector<std::string> sides;
  constexpr CGFloat kSlack = 0.5;  // rounding of offsets
  // The bounds' origin is the content offset, so a top edge past minus the top inset means content
  // is hidden above.
  if (bounds.minY() > -insets.top + kSlack) sides.push_back("above");
  if (bounds.maxY() < content.height + insets.bottom - kSlack) sides.push_back("below");
  if (bounds.minX() > -insets.left + kSlack) sides.push_back("to the left");
  if (bounds.maxX() < content.width + insets.right - kSlack) sides.push_back("to the right");
  if (sides.empty()) return;
  std::string text = "more";
  // The sides are joined as a list: three sides give "more above, below and to the right".
  for (size_t i = 0; i < sides.size(); ++i)
    text += (i == 0 ? " " : i + 1 == sides.size() ? " and " : ", ") + sides[i];
  Place inside = place;
  ++inside.depth;
  out[add(out, Kind::offscreen, inside, scrollView.sharedFromThis())].text = text;
}

}  // namespace platform::screen_walk
