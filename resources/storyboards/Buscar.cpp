// The storyboard "Buscar": the search screen.
#include "SceneBuilding.h"
#include "browse/BuscarViewController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIStoryboard.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/MenuButton.h"

using namespace platform;

void registerBuscarStoryboard() {
  registerStoryboardScene("Buscar", "search-view-controller",
                          [](const std::shared_ptr<UIStoryboard>&) {
                            auto search = std::make_shared<BuscarViewController>();
                            search->setTitle(std::string("Buscar"));
                            addMenuButtonItem(*search);
                            return search;
                          });
}
