#include "card/SaveToMyPlacesViewController.h"

#include "card/LugarTexts.h"
#include "card/MyPlacesLists.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/Globals.h"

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
  favoritos.merge(readMyPlacesList(defaults_, MyPlacesList::favoritos));
  visitados.merge(readMyPlacesList(defaults_, MyPlacesList::visitados));
  porVisitar.merge(readMyPlacesList(defaults_, MyPlacesList::porVisitar));
}

void SaveToMyPlacesViewController::saveDefaults() {
  writeMyPlacesList(defaults_, MyPlacesList::favoritos, favoritos);
  writeMyPlacesList(defaults_, MyPlacesList::visitados, visitados);
  writeMyPlacesList(defaults_, MyPlacesList::porVisitar, porVisitar);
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
  saveDefaults();
  dismissViewControllerAnimated(true);
}

void SaveToMyPlacesViewController::shareButtonTouched() {
  if (shareCallback) shareCallback();
}
