// The player's answer on a game's plug-ins, remembered per game folder
// together with a hash of each plug-in file: a plug-in that is added or
// changed makes the remembered answer void, so the player is asked again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel {

// SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// The store file: $XDG_CONFIG_HOME/zel/plugins.txt, or
// $HOME/.config/zel/plugins.txt when XDG_CONFIG_HOME is unset or not
// absolute; empty when neither is known.
std::string DefaultPluginConsentFile();

class TPluginConsent {
public:
    enum class TAnswer { Unknown, Allowed, Refused };

    // storeFile: where answers are kept (its folder is made when needed).
    explicit TPluginConsent(std::string storeFile) : file_(std::move(storeFile)) {}

    // The remembered answer for the game folder and exactly these plug-in
    // files (host paths) with their present contents; Unknown when nothing
    // was remembered, or a file was added, removed, changed or is unreadable.
    TAnswer Recall(const std::string& gameRoot, const std::vector<std::string>& files) const;
    // Remembers the answer for the game folder and the files as they are now
    // (replacing what was kept for that folder). False when it cannot be written.
    bool Remember(const std::string& gameRoot, const std::vector<std::string>& files, bool allowed) const;

private:
    // "NAME=HASH" of each file, in order; empty when a file cannot be read.
    static bool Fingerprint(const std::vector<std::string>& files, std::vector<std::string>& out);
    std::string file_;
};

}  // namespace zel
