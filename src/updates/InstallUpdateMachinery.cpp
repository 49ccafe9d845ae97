/*
 * Gives the app delegate its update factories: a new service center, a new update checker, the
 * shared downloader, and its leftover cleanup.
 */
#include "updates/InstallUpdateMachinery.h"

#include <memory>

#include "app/UpdateMachinery.h"
#include "updates/Downloader.h"
#include "updates/ServiceCenter.h"
#include "updates/UpdateChecker.h"

void installUpdateMachinery() {
  UpdateMachinery machinery;
  machinery.makeServiceCenter = [] { return ServiceCenter::make(); };
  machinery.makeUpdateChecker = [] { return std::make_shared<UpdateChecker>(); };
  machinery.downloader = [] { return Downloader::shared(); };
  machinery.removeLeftovers = [] { Downloader::removeLeftovers(); };
  setUpdateMachinery(std::move(machinery));
}
