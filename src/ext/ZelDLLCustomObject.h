// TZelDLLCustomObject: the run's script object plug-ins and their class
// words, built from the sixteen DLLObject[n] settings in entry order.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ext/uScriptObjectDLL.h"

namespace zel {

// One DLLObject[n] setting as the settings reader split it.
struct TPluginSetting {
    std::string Path;  // "DLL\\NAME.dll"
    std::string Name;  // the class word
};

// The plug-in files that settings name and that exist under gameRoot, in
// entry order (a file named twice appears once); refused gets the configured
// paths that would leave the game's DLL folder.
std::vector<std::string> ConfiguredPluginFiles(const std::string& gameRoot, const std::vector<TPluginSetting>& settings,
                                               std::vector<std::string>* refused = nullptr);

class TZelDLLCustomObject {
public:
    TZelDLLCustomObject() = default;
    // Release.
    ~TZelDLLCustomObject();
    TZelDLLCustomObject(const TZelDLLCustomObject&) = delete;
    TZelDLLCustomObject& operator=(const TZelDLLCustomObject&) = delete;

    // Loads the plug-in of every setting whose file exists under gameRoot, in
    // entry order; settings without a file, and paths that would leave the
    // DLL folder (added to refused), are skipped. A plug-in that exists but
    // does not load raises EScriptObjectDLLError and leaves the registry
    // empty. A file named by several settings is loaded once.
    void Create(const std::string& gameRoot, const std::vector<TPluginSetting>& settings,
                std::vector<std::string>* refused = nullptr);
    // Finalises and unloads every plug-in, first to last (a plug-in that a
    // live object still uses goes when that object goes).
    void Release();

    size_t Count() const { return dlls_.size(); }
    const std::shared_ptr<TScriptObjectDLL>& At(size_t i) const { return dlls_[i]; }
    // The class word of entry i, lower-cased.
    const std::string& NameAt(size_t i) const { return names_[i]; }
    // The plug-in of the last entry whose class word equals word without
    // regard to case; null when none does.
    std::shared_ptr<TScriptObjectDLL> Find(std::string_view word) const;

private:
    std::vector<std::shared_ptr<TScriptObjectDLL>> dlls_;
    std::vector<std::string> names_;
};

}  // namespace zel
