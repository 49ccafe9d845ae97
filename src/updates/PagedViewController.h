// A page of the walkthrough's paging shell (xWalkthroughPageViewController.h): it knows its own
// place among the shell's pages, which is how the shell finds the pages before and after it.
// Thread contract: main thread only.
#pragma once

class PagedViewController {
 public:
  virtual ~PagedViewController() = default;
  // The page's 1-based position in the shell.
  virtual int pageno() const = 0;
};
