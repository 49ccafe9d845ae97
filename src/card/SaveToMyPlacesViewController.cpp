/*
 * Keeps working copies of the three lists for one place, toggles the place in and out of them, and
 * writes them back when the action button is tapped. viewDidLoad reads each stored list into a
 * working set, which the toggles change, and into a read copy, which saveDefaults falls back on,
 * so it has to run before any toggle or save. Each toggle redraws every button title from the
 * working sets and puts the action button in its done state. The action button saves and
 * dismisses, and a failed save raises an alert over the presenting screen once the sheet is gone.
 */
#include "card/SaveToMyPlacesViewController.h"

#include "card/LugarTexts.h"
#include "card/MyPlacesLists.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/SettingNotSaved.h"

using platform::UIControlState;

namespace {

std::string localized(const std::string& key) {
  return platform::Localization::shared().localized(key);
}

}  // namespace

SaveToMyPlacesViewController::SaveToMyPlacesViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      R_(RichString::make({"i { font-name: Zarbuto-Icons; font-size: 84; }",
                           "p { font-name: OpenSans; font-size: 15; }",
                           "b { color: #d95c44; align: center; }"})) {}

void SaveToMyPlacesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  loadDefaults();
  updateButtons();
  if (auto button = actionButton.lock())
    button->setTitle(localized("save_myplaces_cancel"), UIControlState::normal);
  if (auto label = saveLabel.lock()) label->setText(localized("save_myplaces_save_to_my_places"));
}

void SaveToMyPlacesViewController::loadDefaults() {
  // The read copy and the working set come from the same read, so, with the working sets starting
  // empty, a save with no toggle writes back exactly what was read.
  readFavoritos_ = readMyPlacesList(defaults_, MyPlacesList::favoritos);
  readVisitados_ = readMyPlacesList(defaults_, MyPlacesList::visitados);
  readPorVisitar_ = readMyPlacesList(defaults_, MyPlacesList::porVisitar);
  favoritos.insert(readFavoritos_.begin(), readFavoritos_.end());
  visitados.insert(readVisitados_.begin(), readVisitados_.end());
  porVisitar.insert(readPorVisitar_.begin(), readPorVisitar_.end());
}

platform::NSUserDefaults::SetResult SaveToMyPlacesViewController::saveDefaults() {
  using SetResult = platform::NSUserDefaults::SetResult;
  const struct {
    MyPlacesList list;
    const std::set<int64_t>& wanted;
    const std::set<int64_t>& read;
  } lists[] = {{MyPlacesList::favoritos, favoritos, readFavoritos_},
               {MyPlacesList::visitados, visitados, readVisitados_},
               {MyPlacesList::porVisitar, porVisitar, readPorVisitar_}};
  // Starts as stored and is lowered only by the first notWritten; a refusal returns at once
  // instead. E.g. favoritos stored, visitados notWritten, porVisitar stored gives notWritten.
  SetResult result = SetResult::stored;
  for (size_t i = 0; i < std::size(lists); ++i) {
    const SetResult written = writeMyPlacesList(defaults_, lists[i].list, lists[i].wanted);
    if (written == SetResult::notWritten) {
      // Kept in memory like the rest, which the file gets with a later change that it can take.
      if (result == SetResult::stored) result = written;
      continue;
    }
    if (written != SetResult::stored) {
      // Refused (no room): the lists go back to what the sheet read, so the person's change is
      // kept whole or not at all (going back only makes the file smaller).
      for (size_t j = 0; j < i; ++j) writeMyPlacesList(defaults_, lists[j].list, lists[j].read);
      return written;
    }
  }
  return result;
}

void SaveToMyPlacesViewController::updateButtons() {
  const struct {
    std::weak_ptr<platform::UIButton>& button;
    const std::set<int64_t>& list;
    const char* key;
  } toggles[] = {{favoriteButton, favoritos, "save_myplaces_favorite"},
                 {visitedButton, visitados, "save_myplaces_visited"},
                 {toVisitButton, porVisitar, "save_myplaces_tovisit"}};
  for (const auto& t : toggles) {
    auto button = t.button.lock();
    if (!button) continue;
    // The state comes from the working set, not the stored list, so a title shows unsaved toggles.
    const std::string markup =
        lugar_texts::saveToggleMarkup(t.list.count(rid) != 0, localized(t.key));
    button->setAttributedTitle(StringParser::render(lugar_texts::body(markup), R_),
                               UIControlState::normal);
  }
}

void SaveToMyPlacesViewController::showDone() {
  auto button = actionButton.lock();
  if (!button) return;
  button->setBackgroundColor(Globals::colour9acb22b());
  button->setTitle(localized("save_myplaces_done"), UIControlState::normal);
}

void SaveToMyPlacesViewController::toggle(std::set<int64_t>& list) {
  // erase returns how many it removed; 0 means the place was absent, so it is added. Toggling
  // twice restores the set but leaves the done state.
  if (!list.erase(rid)) list.insert(rid);
  updateButtons();
  showDone();
}

void SaveToMyPlacesViewController::favoriteButtonTouched() {
  toggle(favoritos);
}

void SaveToMyPlacesViewController::visitedButtonTouched() {
  toggle(visitados);
}

void SaveToMyPlacesViewController::toVisitButtonTouched() {
  toggle(porVisitar);
}

void SaveToMyPlacesViewController::actionButtonTouched() {
  const platform::NSUserDefaults::SetResult saved = saveDefaults();
  if (saved == platform::NSUserDefaults::SetResult::stored) {
    // A successful save closes the sheet with nothing presented after it.
    dismissViewControllerAnimated(true);
    return;
  }
  // Said over the card once the sheet is gone (nothing presents over a screen on its way out).
  std::weak_ptr<platform::UIViewController> card = presentingViewController();
  dismissViewControllerAnimated(true, [card, saved] {
    if (auto presenter = card.lock())
      presenter->presentViewController(setting_not_saved::alert(saved), true);
  });
}

void SaveToMyPlacesViewController::shareButtonTouched() {
  // An empty callback makes the tap do nothing.
  if (shareCallback) shareCallback();
}
