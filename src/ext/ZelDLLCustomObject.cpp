/*
 * Turns plug-in settings into loaded script-object modules, each paired with its lower-cased class
 * word. Each setting's path is resolved under the game folder and reduced to a canonical key, so
 * every distinct file is loaded once and shared by the entries naming it. Create must run before
 * Find or At return anything; Release, also run by the destructor, empties both parallel vectors.
 */
#include "ext/ZelDLLCustomObject.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/Sjis.h"

namespace zel {

namespace {

// When the path cannot be resolved, the text as given becomes the key, so only identical spellings
// are merged.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

std::vector<std::string> ConfiguredPluginFiles(const std::string& gameRoot, const std::vector<TPluginSetting>& settings,
                                               std::vector<std::string>* refused) {
    std::vector<std::string> files;
    for (const TPluginSetting& s : settings) {
        if (s.Path.empty()) continue;
        bool outside = false;
        const std::string file = FindPluginFile(gameRoot, s.Path, outside);
        if (outside && refused) refused->push_back(s.Path);
        if (file.empty()) continue;
        const std::string key = Canonical(file);
        // Linear search keeps the first occurrence in entry order and drops later repeats.
        if (std::find(files.begin(), files.end(), key) == files.end()) files.push_back(key);
    }
    return files;
}

TZelDLLCustomObject::~TZelDLLCustomObject() { Release(); }

void TZelDLLCustomObject::Release() {
    for (auto& dll : dlls_) {
        // Objects still alive keep their plug-in; the last one releases it.
        if (dll.use_count() == 1) dll->Release();
        dll.reset();
    }
    dlls_.clear();
    names_.clear();
}

void TZelDLLCustomObject::Create(const std::string& gameRoot, const std::vector<TPluginSetting>& settings,
                                 std::vector<std::string>* refused) {
    // Clearing first makes a second Create replace the registry rather than append to it.
    Release();
    std::vector<std::pair<std::string, std::shared_ptr<TScriptObjectDLL>>> loaded;
    try {
        for (const TPluginSetting& s : settings) {
            if (s.Path.empty()) continue;
            bool outside = false;
            const std::string file = FindPluginFile(gameRoot, s.Path, outside);
            if (outside && refused) refused->push_back(s.Path);
            if (file.empty()) continue;
            // One module per file: a plug-in named twice shares its state.
            const std::string key = Canonical(file);
            std::shared_ptr<TScriptObjectDLL> dll;
            for (const auto& [k, d] : loaded)
                if (k == key) dll = d;
            if (!dll) {
                dll = TScriptObjectDLL::Load(file);
                loaded.emplace_back(key, dll);
            }
            dlls_.push_back(dll);
            names_.push_back(AsciiLower(s.Name));
        }
    } catch (...) {
        Release();
        loaded.clear();
        throw;
    }
}

std::shared_ptr<TScriptObjectDLL> TZelDLLCustomObject::Find(std::string_view word) const {
    // Scanning from the end lets a later entry win: with words "foo", "bar", "foo", Find("FOO")
    // returns entry 2.
    for (size_t i = names_.size(); i-- > 0;)
        if (!names_[i].empty() && EqualsNoCase(names_[i], word)) return dlls_[i];
    return nullptr;
}

}  // namespace zel
