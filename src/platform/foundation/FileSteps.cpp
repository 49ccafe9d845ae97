#include "platform/foundation/FileSteps.h"

#include <atomic>
#include <memory>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

// Set before the work and kept until it ends, so a reader never sees it go.
std::atomic<std::shared_ptr<const FileStepHook>*> installed{nullptr};

std::shared_ptr<const FileStepHook>& slot() {
  static std::shared_ptr<const FileStepHook> hook = [] {
    addResetHook([] { setFileStepHook(nullptr); });
    return std::shared_ptr<const FileStepHook>();
  }();
  return hook;
}

}  // namespace

void setFileStepHook(FileStepHook hook) {
  std::shared_ptr<const FileStepHook>& current = slot();
  installed.store(nullptr);
  current = hook ? std::make_shared<const FileStepHook>(std::move(hook)) : nullptr;
  if (current) installed.store(&current);
}

void fileStep(std::string_view what, const std::string& path, const std::string& from) {
  std::shared_ptr<const FileStepHook>* hook = installed.load();
  if (hook != nullptr && *hook) (**hook)(what, path, from);
}

}  // namespace platform
