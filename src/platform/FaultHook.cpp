#include "platform/FaultHook.h"

#include <utility>

namespace platform {

namespace {
FaultHook& hook() {
    static FaultHook instance;
    return instance;
}
}  // namespace

void setFaultHook(FaultHook h) { hook() = std::move(h); }

bool faultHookSet() { return static_cast<bool>(hook()); }

Error injectedFault(Operation operation, const std::string& path) {
    const FaultHook& h = hook();
    if (!h) return {};
    return h(operation, path);
}

}  // namespace platform
