/*
 * Implements the paging shell: loading seeds the page list with the storyboard's first page, makes
 * the shell its own data source and shows that page, the appearance hooks switch off swiping, and
 * the two data-source callbacks map a page's number onto the page list through pageAt.
 */
#include "updates/xWalkthroughPageViewController.h"

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIStoryboard.h"
#include "updates/PagedViewController.h"

using platform::UIViewController;

namespace {

// The page's number, or nothing for a page that does not know it.
std::optional<int> pagenoOf(UIViewController& page) {
  // dynamic_cast yields null for any page that does not derive from PagedViewController, and that
  // page gets no number.
  if (auto* paged = dynamic_cast<PagedViewController*>(&page)) return paged->pageno();
  return std::nullopt;
}

}  // namespace

xWalkthroughPageViewController::xWalkthroughPageViewController(
    platform::UIPageViewControllerTransitionStyle style,
    platform::UIPageViewControllerNavigationOrientation orientation,
    platform::CGFloat interPageSpacing)
    : UIPageViewController(style, orientation, interPageSpacing) {}

void xWalkthroughPageViewController::viewDidLoad() {
  UIPageViewController::viewDidLoad();
  const auto& board = storyboard();
  if (!board) return;
  auto first = board->instantiateViewControllerWithIdentifier(kFirstPageIdentifier);
  if (!first) return;
  // Any pages set before loading are replaced by the first page alone.
  pages_ = {first};
  setDataSource(this);
  setViewControllers({first}, platform::UIPageViewControllerNavigationDirection::forward, false,
                     nullptr);
}

void xWalkthroughPageViewController::viewWillAppear(bool animated) {
  UIPageViewController::viewWillAppear(animated);
  disableGestures();
}

void xWalkthroughPageViewController::viewDidAppear(bool animated) {
  UIPageViewController::viewDidAppear(animated);
  disableGestures();
}

void xWalkthroughPageViewController::disableGestures() {
  for (const auto& recognizer : gestureRecognizers()) recognizer->setEnabled(false);
}

std::shared_ptr<UIViewController> xWalkthroughPageViewController::pageAt(int position) const {
  // The negative check comes before the cast, so a negative position cannot wrap into a huge
  // size_t index.
  if (position < 0 || static_cast<size_t>(position) >= pages_.size()) return nullptr;
  return pages_[static_cast<size_t>(position)];
}

std::shared_ptr<UIViewController> xWalkthroughPageViewController::viewControllerAfterViewController(
    platform::UIPageViewController&, UIViewController& viewController) {
  const std::optional<int> n = pagenoOf(viewController);
  // Page n sits at 0-based index n-1, so index n is the page after it; e.g. page 1 asks for
  // pages_[1], the second entry.
  return n ? pageAt(*n) : nullptr;
}

std::shared_ptr<UIViewController>
xWalkthroughPageViewController::viewControllerBeforeViewController(
    platform::UIPageViewController&, UIViewController& viewController) {
  const std::optional<int> n = pagenoOf(viewController);
  // Page n's predecessor sits at index n-2; e.g. page 2 gives pages_[0], while page 1 would give
  // -1 and so gets nothing.
  if (!n || *n < 2) return nullptr;
  return pageAt(*n - 2);
}
