#include "platform/app/host.h"

namespace platform::host {

std::filesystem::path DataFolder(const std::string& configured) {
    return configured.empty() ? UserDataFolder() : std::filesystem::path(configured);
}

}  // namespace platform::host
