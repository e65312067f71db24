/*
 * Decides where a game's writable files go, and whether a game root lies in the engine's installed
 * share folder. ProcessDataFolderEnvironment captures the environment and a writability test,
 * which WritableRootFor uses to choose the game root or a per-game folder under the XDG data base.
 * InstalledDataFolder finds the share folder from the running executable, and IsInstalledGame
 * compares resolved paths against it.
 */
#include "platform/DataFolders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zel {

namespace fs = std::filesystem;

TDataFolderEnvironment ProcessDataFolderEnvironment() {
    TDataFolderEnvironment env;
    if (const char* x = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = x;
    if (const char* h = std::getenv("HOME")) env.home = h;
    // A folder counts as writable only with both write and search permission, since making files
    // in it needs both.
    env.writable = [](const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; };
    return env;
}

std::string WritableRootFor(const std::string& gameRoot, const TDataFolderEnvironment& env) {
    // With no writability test set, the game root is taken as it is.
    if (!env.writable || env.writable(gameRoot)) return gameRoot;
    // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    fs::path base;
    if (!env.xdgDataHome.empty() && fs::path(env.xdgDataHome).is_absolute()) base = env.xdgDataHome;
    else if (!env.home.empty()) base = fs::path(env.home) / ".local" / "share";
    else return {};
    std::error_code ec;
    fs::path root = fs::absolute(gameRoot, ec).lexically_normal();
    // The error of fs::absolute is not checked here; an empty result ends at the "game" name
    // below.
    if (!root.has_filename()) root = root.parent_path();  // "/games/demo/" -> "/games/demo"
    std::string name = root.filename().string();
    // A root such as "/" has no usable last component, so such roots share the name "game".
    if (name.empty() || name == "." || name == "..") name = "game";
    const fs::path folder = base / "zel" / name;
    // A failure here is not returned on its own; the directory check below decides.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return {};
    return folder.string();
}

std::string InstalledDataFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.parent_path().filename() != "bin") return {};
    const fs::path share = exe.parent_path().parent_path() / "share" / "zel";
    if (!fs::is_directory(share, ec)) return {};
    return fs::canonical(share, ec).string();
}

bool IsInstalledGame(const std::string& gameRoot) {
    const fs::path share = InstalledDataFolder();
    if (share.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::canonical(gameRoot, ec);
    if (ec) return false;
    // std::mismatch compares whole path components, so "/usr/share/zel" contains
    // "/usr/share/zel/demo" but not "/usr/share/zelda"; a root equal to the share folder also
    // counts.
    const auto [end, at] = std::mismatch(share.begin(), share.end(), root.begin(), root.end());
    return end == share.end();
}

}  // namespace zel
