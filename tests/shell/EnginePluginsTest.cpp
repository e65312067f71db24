// The player's consent on a game's plug-ins: asked once in the game's dialog
// and remembered, asked again when a plug-in changes, never asked in a
// headless run, given by --allow-plugins without being remembered; the line
// rewriter falls under the same rule as the object classes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/Sjis.h"
#include "platform/Dialogs.h"
#include "shell/EnginePlugins.h"
#include "shell/SystemConfigLib.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

class PluginConsentFlow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zel-consent-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        fs::create_directories(root_ / "DLL");
        fs::copy_file(ZEL_TEST_OBJECT_PLUGIN, root_ / "DLL" / "counter.so");
        fs::copy_file(ZEL_TEST_SCRREP_PLUGIN, root_ / "DLL" / "SCRREP.so");
        saved_ = ActiveSettings();
        ActiveSettings().DLLObjectPath[0] = "DLL\\counter.dll";
        ActiveSettings().DLLObjectName[0] = "counter";
        policy_.storeFile = (root_ / "config" / "plugins.txt").string();
    }
    void TearDown() override {
        ActiveSettings() = saved_;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // One start of the game: whether its plug-ins run, and the dialogs shown.
    bool Start(const TPluginPolicy& policy, int answer, std::vector<TScriptedDialogHost::Shown>* shown = nullptr) {
        TScriptedDialogHost dialogs;
        dialogs.QueueAnswer(answer);
        TEnginePlugins plugins;
        plugins.Start(policy, &dialogs, root_.string());
        if (shown) *shown = dialogs.History();
        // The object classes and the line rewriter go together.
        EXPECT_EQ(plugins.Registry().Count(), plugins.Allowed() ? 1u : 0u);
        EXPECT_EQ(plugins.Rewriter() != nullptr, plugins.Allowed());
        return plugins.Allowed();
    }

    fs::path root_;
    TSystemData saved_;
    TPluginPolicy policy_;
};

TEST_F(PluginConsentFlow, AskedOnceAndRememberedUntilAPluginChanges) {
    std::vector<TScriptedDialogHost::Shown> shown;
    EXPECT_TRUE(Start(policy_, 1, &shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "confirm");
    EXPECT_NE(shown[0].text.find("DLL/counter.so"), std::string::npos);
    EXPECT_NE(shown[0].text.find("DLL/SCRREP.so"), std::string::npos);

    EXPECT_TRUE(Start(policy_, 0, &shown));  // remembered: not asked
    EXPECT_TRUE(shown.empty());

    std::ofstream(root_ / "DLL" / "SCRREP.so", std::ios::app) << "changed";
    EXPECT_FALSE(Start(policy_, 0, &shown));  // asked again, and refused
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(Start(policy_, 1, &shown));  // the refusal is remembered too
    EXPECT_TRUE(shown.empty());
}

TEST_F(PluginConsentFlow, HeadlessRunsNeverAskAndTheFlagIsNotRemembered) {
    TPluginPolicy headless = policy_;
    headless.mayAsk = false;
    std::vector<TScriptedDialogHost::Shown> shown;
    EXPECT_FALSE(Start(headless, 1, &shown));
    EXPECT_TRUE(shown.empty());
    TPluginPolicy flag = headless;
    flag.allowAll = true;
    EXPECT_TRUE(Start(flag, 0, &shown));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(Start(headless, 1, &shown));
    EXPECT_FALSE(fs::exists(policy_.storeFile));
}

TEST_F(PluginConsentFlow, AGameWithoutPluginsAsksNothing) {
    fs::remove_all(root_ / "DLL");
    TScriptedDialogHost dialogs;
    TEnginePlugins plugins;
    plugins.Start(policy_, &dialogs, root_.string());
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_TRUE(plugins.Files().empty());
}

}  // namespace
