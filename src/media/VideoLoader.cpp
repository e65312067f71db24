#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "media/VideoSource.h"

// Present when the decoder is linked into the program (tools, tests); the
// engine itself loads it from its module on the first video.
extern "C" zel::IVideoStream* zel_open_video_stream(const char*, int, std::string*) __attribute__((weak));

namespace zel {

namespace {

using TOpenFn = IVideoStream* (*)(const char*, int, std::string*);

constexpr const char* kModuleName = "zelvideodec.so";

std::string ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Beside the program (a build tree), or in PREFIX/lib/zel (an installed zel
// in PREFIX/bin). Loaded once for the process; the reason of a failure kept.
TOpenFn LoadModule(std::string& failure) {
    static std::once_flag once;
    static TOpenFn open = nullptr;
    static std::string why;
    std::call_once(once, [] {
        const std::string folder = ProgramFolder();
        for (const std::string& path : {folder + "/" + kModuleName, folder + "/../lib/zel/" + kModuleName}) {
            if (::access(path.c_str(), R_OK) != 0) continue;
            void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* e = ::dlerror();
                why = "the video decoder " + path + " cannot be loaded: " + (e ? e : "unknown error");
                return;
            }
            open = reinterpret_cast<TOpenFn>(::dlsym(module, "zel_open_video_stream"));
            if (!open) why = "the video decoder " + path + " has no entry point";
            return;  // kept loaded for the life of the process
        }
        why = std::string("the video decoder (") + kModuleName + ") is not installed beside the program";
    });
    failure = why;
    return open;
}

}  // namespace

std::unique_ptr<IVideoStream> OpenVideoStream(const std::string& hostPath, bool withSound, std::string* why) {
    TOpenFn open = &zel_open_video_stream;
    std::string failure;
    if (!open) open = LoadModule(failure);
    if (!open) {
        if (why) *why = failure;
        return nullptr;
    }
    return std::unique_ptr<IVideoStream>(open(hostPath.c_str(), withSound ? 1 : 0, why));
}

}  // namespace zel
