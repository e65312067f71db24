// The single-instance guard: the lock is held once per name, a second taker
// is told another copy runs and that copy is asked to raise its window, a
// copy that ended lets the next one in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/SingleInstance.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        path = (fs::temp_directory_path() / ("zel_instance_" + std::to_string(::getpid()))).string();
        fs::remove_all(path);
        fs::create_directories(path);
        ::chmod(path.c_str(), 0700);
    }
    ~Folder() { fs::remove_all(path); }
    std::string path;
};

// Whether a raise request is taken within ms (the socket is read on every
// eighth call).
bool RaiseArrives(TSingleInstance& g, int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
        if (g.TakeRaiseRequest()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SingleInstance, ASecondCopyFindsTheLockAndAsksTheFirstToRaise) {
    Folder f;
    std::unique_ptr<TSingleInstance> first, second;
    ASSERT_EQ(TSingleInstance::Acquire(f.path, "application_zel_a", first), TSingleInstance::Result::Acquired);
    EXPECT_FALSE(first->TakeRaiseRequest());
    EXPECT_EQ(TSingleInstance::Acquire(f.path, "application_zel_a", second), TSingleInstance::Result::AnotherRuns);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(RaiseArrives(*first, 1000));
    EXPECT_FALSE(RaiseArrives(*first, 600));  // taken once
    // Another name is another game.
    std::unique_ptr<TSingleInstance> other;
    EXPECT_EQ(TSingleInstance::Acquire(f.path, "application_zel_b", other), TSingleInstance::Result::Acquired);
    // Once the first ends, the next copy runs; nobody listens on its socket any more.
    first.reset();
    EXPECT_FALSE(TSingleInstance::AskToRaise(f.path, "application_zel_a"));
    EXPECT_EQ(TSingleInstance::Acquire(f.path, "application_zel_a", second), TSingleInstance::Result::Acquired);
    EXPECT_TRUE(TSingleInstance::AskToRaise(f.path, "application_zel_a"));
    EXPECT_TRUE(RaiseArrives(*second, 1000));
}

TEST(SingleInstance, NoFolderMeansNoGuard) {
    std::unique_ptr<TSingleInstance> g;
    EXPECT_EQ(TSingleInstance::Acquire("", "application_zel", g), TSingleInstance::Result::Unavailable);
    EXPECT_EQ(TSingleInstance::Acquire("/nonexistent-zel-folder", "application_zel", g),
              TSingleInstance::Result::Unavailable);
}

TEST(SingleInstance, NameIsTheLowerCasedExecutableAndTheGameRoot) {
    Folder f;
    fs::create_directories(f.path + "/a");
    fs::create_directories(f.path + "/b");
    const std::string a = InstanceLockName("/usr/bin/Zel", f.path + "/a");
    EXPECT_EQ(a.rfind("application_zel_", 0), 0u) << a;
    EXPECT_EQ(a.size(), std::string("application_zel_").size() + 16);
    EXPECT_EQ(InstanceLockName("/elsewhere/zel", f.path + "/a/../a/"), a);  // the same folder
    EXPECT_NE(InstanceLockName("/usr/bin/zel", f.path + "/b"), a);
    EXPECT_NE(InstanceLockName("/usr/bin/zel2", f.path + "/a"), a);
}

TEST(SingleInstance, LockFolderIsTheRuntimeFolderOrAPrivateOne) {
    Folder f;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", f.path.c_str(), 1);
    EXPECT_EQ(InstanceLockFolder(), f.path);
    // A folder others may write to is not used; nor is an unset one.
    ::chmod(f.path.c_str(), 0777);
    const std::string fallback = "/tmp/zel-" + std::to_string(::geteuid());
    EXPECT_EQ(InstanceLockFolder(), fallback);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLockFolder(), fallback);
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace zel
