#include "platform/Shell.h"

namespace platform {

bool shellOpen(const std::string& /*path*/, Error& error) {
    error = {};
    return false;
}

}  // namespace platform
