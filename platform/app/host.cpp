/*
 * Settles where a run keeps its files: a configured path is returned as it stands, not created
 * here, and an empty one leaves the choice to UserDataFolder.
 */
#include "platform/app/host.h"

#include "platform/services/log.h"

namespace platform::host {

std::filesystem::path FallbackDataFolder(const std::string& why) {
    Log::Warn("services: no per-user folder (" + why + "); using ./blastline-data");
    return std::filesystem::current_path() / "blastline-data";
}

std::filesystem::path DataFolder(const std::string& configured) {
    return configured.empty() ? UserDataFolder() : std::filesystem::path(configured);
}

}  // namespace platform::host
