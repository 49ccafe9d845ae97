// Whether a list waits for rows on their way, and whether it shows that it does.
//
// Rows are on their way while the embedder says entries are coming (a text search, or a refresh
// off the main thread, whose result it will hand over) or a build of sections the list requested
// is not shown yet (the newest request's). A list that has waited kDelay seconds shows its
// loading state (a spinner instead of the rows it had) until the rows come: a wait shorter than
// that never shows, so rows that follow each keystroke do not blink, unless the screen is shown
// while the rows are still coming (the work is late, WorkUnderWay.h): a list then shows its
// loading state at once, never the rows it had (or none) as if they were the answer.
// ListSpinner is that look: a spinner behind the table (whose rows are then none).
// Thread contract: main thread only (plain values; the list owns them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UITableView.h"

class ListLoading final {
 public:
  // Seconds of waiting before the loading state shows.
  static constexpr double kDelay = 0.15;

  // Whether the embedder has entries on their way. When this starts a wait, answers the wait's
  // number, for the look after kDelay (delayPassed).
  std::optional<uint64_t> setComing(bool coming);
  // Request `request` for a build of sections was made; answers as setComing().
  std::optional<uint64_t> requested(uint64_t request);
  // The sections of `request` are shown.
  void shown(uint64_t request);
  // Whether the loading state was showing and ends now, the wait being over.
  bool endIfDone();
  // kDelay has passed since wait number `wait` began: whether the loading state shows from now.
  bool delayPassed(uint64_t wait);
  // The screen is shown while work is late: whether the loading state shows from now.
  bool late();

  bool waiting() const { return coming_ || newest_ != shown_; }
  bool showing() const { return showing_; }

 private:
  // After a change: the number of a wait that begins, or whether one ended.
  std::optional<uint64_t> changed(bool waitedBefore);

  bool coming_ = false;
  uint64_t newest_ = 0;  // the newest request made
  uint64_t shown_ = 0;   // the newest request shown
  bool showing_ = false;
  uint64_t waits_ = 0;
};

class ListSpinner final {
 public:
  // Puts the spinner behind the table, turning, or stops it and puts `background` there instead.
  // The table's rows are the list's to reload.
  void show(platform::UITableView& table, bool loading,
            std::shared_ptr<platform::UIView> background = nullptr);

 private:
  std::shared_ptr<platform::UIActivityIndicatorView> spinner_;
};
