/*
 * Maps each list to its key in the user defaults and converts between the stored array and a set
 * of place identifiers. Reading drops elements that are not integers and merges duplicates;
 * writing replaces the stored array whole.
 */
#include "card/MyPlacesLists.h"

const char* myPlacesKey(MyPlacesList list) {
  switch (list) {
    case MyPlacesList::favoritos:
      return "favoritos";
    case MyPlacesList::visitados:
      return "visitados";
    case MyPlacesList::porVisitar:
      return "porVisitar";
  }
  return "";
}

std::set<int64_t> readMyPlacesList(const platform::NSUserDefaults& defaults, MyPlacesList list) {
  std::set<int64_t> places;
  if (auto array = defaults.arrayForKey(myPlacesKey(list))) {
    for (const platform::PlistValue& element : *array) {
      if (auto id = element.tryInt()) places.insert(*id);
    }
  }
  return places;
}

platform::NSUserDefaults::SetResult writeMyPlacesList(platform::NSUserDefaults& defaults,
                                                      MyPlacesList list,
                                                      const std::set<int64_t>& places) {
  // The array follows the set's ascending order.
  platform::PlistArray array(places.begin(), places.end());
  return defaults.setObject(myPlacesKey(list), std::move(array));
}
