#include "shell/EnginePlugins.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "base/MemStream.h"
#include "base/Sjis.h"
#include "ext/PluginConsent.h"
#include "platform/Dialogs.h"
#include "scriptdata/uZelObjectManager.h"
#include "shell/SystemConfigLib.h"

namespace zel {

namespace {

// The payload of a kind-34 object: the plug-in's object.
class TPluginPayload final : public IObjectPayload {
public:
    explicit TPluginPayload(std::shared_ptr<TScriptObjectDLL> dll) : object(std::move(dll)) {}
    void Reset() override { object.Init(); }
    // A plug-in object keeps nothing in a save: a loaded game makes it afresh.
    bool SaveToStream(TMemoryStream&) const override { return true; }
    bool LoadFromStream(TMemoryStream&) override { return true; }

    TScriptObjectClass object;
};

std::vector<TPluginSetting> Settings() {
    const TSystemData& cfg = ActiveSettings();
    std::vector<TPluginSetting> out;
    for (size_t i = 0; i < cfg.DLLObjectPath.size(); ++i) out.push_back({cfg.DLLObjectPath[i], cfg.DLLObjectName[i]});
    return out;
}

// "DLL/NAME.so" as the player reads it (UTF-8).
std::string ShownName(const std::string& hostPath) {
    return "DLL/" + std::filesystem::path(hostPath).filename().string();
}

// Sends one command to a plug-in object; false when the plug-in does not
// take the word.
bool PluginCommand(TZelObjectManager& objects, ICommandContext& c, std::string_view name) {
    TZelObjectDataCustom* o = objects.Find(name);
    auto* p = o ? dynamic_cast<TPluginPayload*>(o->Payload()) : nullptr;
    // The object of a plug-in the player did not allow takes every word
    // without effect: the game runs on without it.
    if (!p) return true;
    std::array<TPluginArgument, 8> args;
    for (size_t i = 1; i <= args.size(); ++i) {
        if (c.FieldEmpty(i)) continue;
        TReturnValue v = c.Evaluate(c.Field(i));
        args[i - 1].Int = v.IntValue;
        args[i - 1].Text = std::move(v.Text);
    }
    // The word as written, with its backslash.
    const std::string_view field = c.Field(0);
    std::string word;
    if (field.empty() || (field[0] != '\\' && field[0] != '@')) word = "\\";
    word += field;
    TPluginAnswer answer;
    p->object.Command(word, args, answer);
    if (answer.Result == 0) return false;
    if (answer.Result == 2) {
        c.ClearResults();
        for (size_t j = 0; j < answer.Ints.size(); ++j) {
            if (answer.Ints[j] != 0) c.SetResultInt(answer.Ints[j], static_cast<int32_t>(j));
            if (!answer.Texts[j].empty()) c.SetResultStr(answer.Texts[j], static_cast<int32_t>(j));
        }
    }
    return true;
}

}  // namespace

void TEnginePlugins::Start(const TPluginPolicy& policy, IDialogHost* dialogs, const std::string& gameRoot) {
    const std::vector<TPluginSetting> settings = Settings();
    std::vector<std::string> outside;
    files_ = ConfiguredPluginFiles(gameRoot, settings, &outside);
    // A path that leaves the game's DLL folder is never loaded; the player
    // (or the author) is told once which settings were passed over.
    if (!outside.empty()) {
        std::string text = Sj("ゲームのDLLフォルダーの外にあるプラグインは読み込みません：");
        for (const std::string& path : outside) text += "\n  DLLObject: " + path;
        if (dialogs) dialogs->Message(text, Sj("ＯＫ"));
        else std::fprintf(stderr, "zel: %s\n", SjisToUtf8(text).c_str());
    }
    bool refusedPath = false;
    const std::string rewriter = FindPluginFile(gameRoot, "SCRREP.so", refusedPath);
    if (!rewriter.empty()) files_.push_back(rewriter);
    if (files_.empty()) return;

    using TAnswer = TPluginConsent::TAnswer;
    TPluginConsent consent(policy.storeFile.empty() ? DefaultPluginConsentFile() : policy.storeFile);
    bool asked = false;
    if (policy.allowAll) {
        allowed_ = true;
    } else {
        const TAnswer remembered = consent.Recall(gameRoot, files_);
        if (remembered != TAnswer::Unknown) {
            allowed_ = remembered == TAnswer::Allowed;
        } else if (policy.mayAsk && dialogs) {
            std::string list;
            for (const std::string& f : files_) list += "\n  " + ShownName(f);
            std::string listSjis;
            if (!Utf8ToSjis(list, listSjis)) listSjis = list;
            const std::string text =
                Sj("このゲームはプラグイン（ゲームに付属するプログラム）を使います：") + listSjis +
                Sj("\n\nプラグインはパソコン上で何でもできます。信頼できるゲームだけに許可してください。"
                   "\n許可しないときは、プラグインなしで起動します。");
            allowed_ = dialogs->Confirm(text, Sj("許可する"), Sj("許可しない")) == 1;
            asked = true;
            if (!consent.Remember(gameRoot, files_, allowed_))
                std::fprintf(stderr, "zel: the answer on the game's plug-ins could not be remembered\n");
        }
    }
    if (!allowed_) {
        if (!asked) {
            std::string names;
            for (const std::string& f : files_) names += (names.empty() ? "" : ", ") + ShownName(f);
            std::fprintf(stderr,
                         "zel: the game's plug-ins (%s) are not allowed; it runs without them "
                         "(--allow-plugins allows them for a scripted run)\n",
                         names.c_str());
        }
        // The classes still exist, so that scripts declaring their objects run on.
        for (const TPluginSetting& s : settings) {
            bool out = false;
            if (!s.Name.empty() && !FindPluginFile(gameRoot, s.Path, out).empty()) classWords_.push_back(s.Name);
        }
        return;
    }
    registry_.Create(gameRoot, settings);
    if (!rewriter.empty()) rewriter_.Load(gameRoot);  // unusable: lines are read as written
}

void TEnginePlugins::Attach(TZelObjectManager& objects) {
    for (const std::string& word : classWords_) objects.RegisterExtensionClass(word, nullptr);
    for (size_t i = 0; i < registry_.Count(); ++i) {
        if (registry_.NameAt(i).empty()) continue;
        objects.RegisterExtensionClass(registry_.NameAt(i),
                                       [dll = registry_.At(i)](std::string_view) -> std::unique_ptr<IObjectPayload> {
                                           return std::make_unique<TPluginPayload>(dll);
                                       });
    }
    objects.Handlers().Register(kKindExtensionObject, [&objects](ICommandContext& c, std::string_view name) {
        return PluginCommand(objects, c, name);
    });
}

}  // namespace zel
