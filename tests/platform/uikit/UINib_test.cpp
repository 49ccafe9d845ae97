/*
 * Tests nibs, which are registered factories that build the top-level views and wire their
 * outlets. A table view registers a nib under a reuse identifier and creates cells or header views
 * from it on dequeue. awakeFromNib runs after the factory has assigned the outlets, and CardCell
 * depends on that. A nib whose view is not a cell raises when dequeued as a cell.
 */
#include "platform/uikit/UINib.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UITableView.h"

namespace platform {
namespace {

// A cell whose nib connects an outlet and which learns a constant when it awakes.
class CardCell : public UITableViewCell {
 public:
  // The content view owns the label, and this outlet only observes it.
  std::weak_ptr<UILabel> name;               // outlet
  std::shared_ptr<NSLayoutConstraint> lead;  // outlet (the cell's own constraint)
  CGFloat defaultLead = 0;
  // This dereferences lead, so it depends on the factory having assigned the outlet before the
  // cell awakes.
  void awakeFromNib() override { defaultLead = lead->constant(); }
};

void registerCardNib() {
  // The factory returns the nib's top-level views, here a single cell.
  registerNib("RestaurantCard", [](UIResponder*) {
    auto cell = std::make_shared<CardCell>();
    auto label = std::make_shared<UILabel>();
    label->setTag(1);
    cell->contentView().addSubview(label);
    cell->name = label;
    // Sets label.leading = 1 * cell.leading + 15, so the constant read on awake is 15.
    cell->lead = NSLayoutConstraint::constraintWithItem(label.get(), NSLayoutAttribute::leading,
                                                        NSLayoutRelation::equal, cell.get(),
                                                        NSLayoutAttribute::leading, 1, 15);
    cell->lead->setIdentifier("shadow-leading-constraint");
    cell->contentView().addConstraint(cell->lead);
    return std::vector<std::shared_ptr<UIView>>{cell};
  });
}

TEST(UINibTest, AnUnknownNibGivesNothingAndAConsoleLine) {
  LogCapture console;
  EXPECT_EQ(UINib::nibWithName("Nope"), nullptr);
  // An unknown nib is reported with this exact console line and a null result, not an exception.
  EXPECT_EQ(console.text(), "Could not load NIB in bundle with name 'Nope'");
}

TEST(UINibTest, CellsFromARegisteredNibAwakeWithTheirOutletsConnected) {
  registerCardNib();
  UITableView table(CGRect::make(0, 0, 320, 100));
  table.registerNib(UINib::nibWithName("RestaurantCard"), "restaurant-card");
  auto cell = std::dynamic_pointer_cast<CardCell>(
      table.dequeueReusableCellWithIdentifier("restaurant-card"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->defaultLead, 15);
  EXPECT_EQ(cell->reuseIdentifier(), "restaurant-card");
  // The constraint is found again on the content view through the identifier set by the factory.
  EXPECT_EQ(cell->contentView().constraintWithIdentifier("shadow-leading-constraint"),
            cell->lead.get());
  // The tag lookup and the weak outlet reach the same label.
  EXPECT_EQ(cell->viewWithTagAs<UILabel>(1), cell->name.lock());
}

TEST(UINibTest, ANibOfTheWrongKindRaisesWhenDequeued) {
  registerNib("Header", [](UIResponder*) {
    return std::vector<std::shared_ptr<UIView>>{std::make_shared<UIView>()};
  });
  UITableView table;
  // The nib's only view is a plain UIView, not a cell. Registering it succeeds, but dequeuing
  // raises.
  table.registerNib(UINib::nibWithName("Header"), "cell");
  LogCapture console;
  EXPECT_THROW(table.dequeueReusableCellWithIdentifier("cell"), NSException);
}

TEST(UINibTest, HeaderViewsFromANibAreReused) {
  registerNib("OfertasHeaderView", [](UIResponder*) {
    return std::vector<std::shared_ptr<UIView>>{std::make_shared<UITableViewHeaderFooterView>()};
  });
  UITableView table;
  table.registerNibForHeaderFooter(UINib::nibWithName("OfertasHeaderView"), "ofertas-header");
  auto header = table.dequeueReusableHeaderFooterViewWithIdentifier("ofertas-header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->reuseIdentifier(), "ofertas-header");
  // An identifier that was never registered gives null rather than raising.
  EXPECT_EQ(table.dequeueReusableHeaderFooterViewWithIdentifier("other"), nullptr);
}

}  // namespace
}  // namespace platform
