#include "platform/FaultHook.h"

#include <utility>

namespace platform {

namespace {
FaultHook& hook() {
    static FaultHook instance;
    return instance;
}
// Asked by every operation: a plain flag spares a look at the hook itself.
bool hookSet = false;
}  // namespace

void setFaultHook(FaultHook h) {
    hook() = std::move(h);
    hookSet = static_cast<bool>(hook());
}

bool faultHookSet() { return hookSet; }

Error injectedFault(Operation operation, const std::string& path) {
    if (!hookSet) return {};
    return hook()(operation, path);
}

}  // namespace platform
