// The user's three lists of places in the standard user defaults: favourites ("favoritos"),
// visited ("visitados") and to visit ("porVisitar").
//
// Each key holds an array of integers, each the identifier of a place; a missing key is an
// empty list, and so is a value that is not an array. A list holds each identifier once; the
// order of the array means nothing (a list is written in the order of an integer set). The
// save-to-my-places sheet and the my-places screen read and write whole lists: the last writer
// wins. Elements that are not integers (the app never writes any) are skipped.
// Thread contract: the functions are as safe as the user defaults (any thread); the app calls
// them on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <set>

#include "platform/foundation/NSUserDefaults.h"

enum class MyPlacesList { favoritos, visitados, porVisitar };

inline constexpr std::array<MyPlacesList, 3> kMyPlacesLists = {
    MyPlacesList::favoritos, MyPlacesList::visitados, MyPlacesList::porVisitar};

// "favoritos", "visitados", "porVisitar".
const char* myPlacesKey(MyPlacesList list);

std::set<int64_t> readMyPlacesList(const platform::NSUserDefaults& defaults, MyPlacesList list);
// Stores the list whole; the answer tells whether the settings file holds it.
platform::NSUserDefaults::SetResult writeMyPlacesList(platform::NSUserDefaults& defaults,
                                                      MyPlacesList list,
                                                      const std::set<int64_t>& places);
