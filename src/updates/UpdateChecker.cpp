#include "updates/UpdateChecker.h"

#include "database/Restaurants.h"
#include "platform/foundation/NSUserDefaults.h"

UpdateChecker::UpdateChecker()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(Restaurants::shared()) {}

void UpdateChecker::startMonitoring() {
  monitoring_ = true;
}
