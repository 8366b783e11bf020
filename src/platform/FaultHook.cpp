#include "platform/FaultHook.h"

#include <utility>

namespace platform {

namespace {
FaultHook& hook() {
    static FaultHook instance;
    return instance;
}
}  // namespace

namespace detail {
// Asked by every operation: a plain flag spares a look at the hook itself.
bool faultHookOn = false;

Error hookedFault(Operation operation, const std::string& path) { return hook()(operation, path); }
}  // namespace detail

void setFaultHook(FaultHook h) {
    hook() = std::move(h);
    detail::faultHookOn = static_cast<bool>(hook());
}

}  // namespace platform
