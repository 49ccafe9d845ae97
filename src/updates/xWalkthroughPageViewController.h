// The walkthrough's paging shell: a page view controller over the walkthrough's pages, its own
// data source, whose pages a person cannot swipe.
//
// Loading takes the first page ("walkthrough-page1") from the shell's own storyboard, makes it
// the only page and shows it (forward, not animated); a shell without a storyboard, or whose
// storyboard has no such scene, shows nothing. Each time the shell is about to appear and has
// appeared, every page-turning recogniser is disabled, so pages turn only when the app turns
// them. The page after a page numbered n (PagedViewController.h) is the n-th of `pages`
// (0-based), none past the last; the page before it is the (n-2)-th, none for page 1 or below
// and none past the last. A page that does not know its number has no neighbours.
// Nothing in the app shows the shell; the storyboard "Walkthrough" holds it as
// "walkthrough-pages", beside the second page ("walkthrough-page2").
// Thread contract: main thread only.
// Ownership: the shell owns its pages; it is its own data source (the platform does not own
// data sources).
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIPageViewController.h"

class xWalkthroughPageViewController : public platform::UIPageViewController,
                                       public platform::UIPageViewControllerDataSource {
 public:
  static constexpr const char* kFirstPageIdentifier = "walkthrough-page1";

  // The transition style, navigation orientation and spacing go to the platform unchanged.
  explicit xWalkthroughPageViewController(
      platform::UIPageViewControllerTransitionStyle style =
          platform::UIPageViewControllerTransitionStyle::scroll,
      platform::UIPageViewControllerNavigationOrientation orientation =
          platform::UIPageViewControllerNavigationOrientation::horizontal,
      platform::CGFloat interPageSpacing = 0);

  const std::vector<std::shared_ptr<platform::UIViewController>>& pages() const { return pages_; }
  void setPages(std::vector<std::shared_ptr<platform::UIViewController>> pages) {
    pages_ = std::move(pages);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  // --- UIPageViewControllerDataSource.
  std::shared_ptr<platform::UIViewController> viewControllerAfterViewController(
      platform::UIPageViewController& pageViewController,
      platform::UIViewController& viewController) override;
  std::shared_ptr<platform::UIViewController> viewControllerBeforeViewController(
      platform::UIPageViewController& pageViewController,
      platform::UIViewController& viewController) override;

 private:
  void disableGestures();
  // The page at the 0-based position, or nothing outside the pages.
  std::shared_ptr<platform::UIViewController> pageAt(int position) const;

  std::vector<std::shared_ptr<platform::UIViewController>> pages_;
};
