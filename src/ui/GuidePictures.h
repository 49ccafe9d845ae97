// A guide's pictures for a screen's views: read and decoded off the main thread, shown on it.
//
// A guide's pictures are outside input and may be large (up to the decoder's size limit), so no
// screen decodes one on the main thread. A screen keeps one GuidePictures and asks it to load
// each picture it shows: `make` runs on the picture queue (one serial queue for the whole app,
// on the shared operation queue: one picture is decoded at a time, so at most one picture at the
// size limit is in memory at once, and whoever waits for the shared queue, such as a test or a
// script of the program, waits for it too); then `show` runs on the main thread with the picture,
// nullptr when there is none (no bytes, or bytes that do not decode: the screen shows its own
// placeholder, or nothing).
// A load is work a screen waits for (core/ScreenWork.h) while the view it fills is on screen
// (`onScreen`): a load for a view out of sight (a cell made for a row out of view and put aside
// for reuse, a page not shown yet) goes on without holding anyone's answer.
// Each load is for one target, the view (or cell) that shows the picture. A later load for the
// same target supersedes an earlier one, whose `show` never runs (a reused row shows its new
// place's picture, never the previous one's), whichever GuidePictures made either load (a view
// that screens share, such as the map's callout, shows the latest screen's picture). A picture
// that the screen sets itself, such as one from its own cache, supersedes the loads on their way
// too (setInto, or cancel before setting it): a view given another row never takes the previous
// row's picture late. `make` is skipped when the load was superseded before its turn. Nothing is
// shown once the target or the GuidePictures has gone, or after forgetAll(). Until its picture
// arrives, a view shows what the screen set at the load.
// Ownership: loads hold their target weakly (it is known by its address while a load is on its
// way); queued work holds the functions it runs, and no reference to the GuidePictures.
// Thread contract: construction, load, setInto, cancel, forgetAll and destruction on the main
// thread; `make` on the picture queue; `show` on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

class GuidePictures final {
 public:
  using Picture = std::shared_ptr<const platform::UIImage>;
  using Make = std::function<Picture()>;
  using Show = std::function<void(Picture)>;
  using Prepare = std::function<Picture(Picture picture, platform::UIImageView& view)>;
  // Whether what a load fills is on screen now (asked on the main thread).
  using OnScreen = std::function<bool()>;

  // Whether the view is in a window now; false once it has gone.
  static OnScreen inWindow(const std::shared_ptr<const platform::UIView>& view);

  // A `make` that reads a guide's bytes (`read` runs off the main thread too) and decodes them
  // as a guide's picture (JPEG or PNG): nullptr for no bytes or bytes that do not decode.
  static Make decoding(std::function<std::vector<uint8_t>()> read);

  // The picture with its size in points set by `scale` (the pixels shared, not decoded again);
  // nullptr for nullptr.
  static Picture withScale(const Picture& picture, double scale);

  GuidePictures();
  ~GuidePictures();
  GuidePictures(const GuidePictures&) = delete;
  GuidePictures& operator=(const GuidePictures&) = delete;

  // REQUIRES: main thread; a target.
  void load(const std::shared_ptr<const void>& target, Make make, Show show, OnScreen onScreen);

  // load() into an image view: from now until its picture arrives the view shows none, then the
  // picture, or what `prepare` makes of it on the main thread (such as the picture scaled to the
  // view's width).
  void loadInto(const std::shared_ptr<platform::UIImageView>& view, Make make,
                Prepare prepare = {});

  // The view shows `picture` now (one the screen has at hand, such as from its cache), and a
  // load on its way for the view shows nothing.
  // REQUIRES: main thread; a view.
  static void setInto(const std::shared_ptr<platform::UIImageView>& view, Picture picture);

  // A load on its way for `target`, from any GuidePictures, shows nothing: for a target that the
  // screen has given something else to show (no picture, or one it sets itself).
  // REQUIRES: main thread.
  static void cancel(const std::shared_ptr<const void>& target);

  // Every pending load of this GuidePictures shows nothing: for a screen whose rows are rebuilt.
  void forgetAll();

 private:
  struct State;
  std::shared_ptr<State> state_;
};
