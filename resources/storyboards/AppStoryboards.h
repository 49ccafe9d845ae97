// The storyboards of the app's bundle, registered by code (resources/storyboards/*.cpp).
//
// Each function registers (or registers again) every scene of one storyboard: its controllers
// with their views, outlets, actions, cell prototypes and segues. The program registers them all
// before launching; test fixtures register the ones they use (the registry is emptied by each
// test reset).
// Thread contract: main thread only.
#pragma once

// "Main": the launch placeholder (initial scene), "side-menu-view-controller",
// "main-nav-controller", "fortunes-view-controller", "map-view-controller",
// "my-places-view-controller".
void registerMainStoryboard();
// "Walkthrough": "walkthrough-page1" with its children "walkthrough-select",
// "walkthrough-itunes" and "walkthrough-download"; "subscribe-intro", "subscribe-provinces".
void registerWalkthroughStoryboard();
// "Info_Settings": "settings-view-controller" (with the segue "show-user-defaults"),
// "info-view-controller".
void registerInfoSettingsStoryboard();
// "Buscar": "search-view-controller" (with the segue "present-provinces"),
// "lugares-table-view-controller", "offers-view-controller" (one place's offers); and the nibs
// "RestaurantCard", "SearchBarView" and "OfertasHeaderView".
void registerBuscarStoryboard();
// "Lugar": "lugar-view-controller" (the place card, with its segues), "phone-numbers-vc",
// "save-to-myplaces-view-controller", "pictures-nav-controller", "page-content-view-controller",
// "menu-view-controller", "more-info-view-controller".
void registerLugarStoryboard();
// The menu and the more-information screen of "Lugar" (called by registerLugarStoryboard).
void registerLugarScreensStoryboard();

// "Filtros": "filters-view-controller" (the filters sheet), "location-filter-view-controller",
// "price-filter-view-controller".
void registerFiltrosStoryboard();

// All of the above.
void registerAppStoryboards();
