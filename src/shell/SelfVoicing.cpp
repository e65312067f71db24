/*
 * Writes each finished page to an optional file and speaks it through speech-dispatcher's client
 * library, which is loaded with dlopen when the first page is to be spoken. TSpeechDispatcher
 * looks up its four calls with dlsym and holds one connection. TSelfVoicing owns the output file
 * and the speaker, and tries to open the speaker at most once.
 */
#include "shell/SelfVoicing.h"

#include <dlfcn.h>

#include "shell/SystemConfigLib.h"

namespace zel {

// The few calls of speech-dispatcher's C library, found at run time.
class TSpeechDispatcher {
public:
    static std::unique_ptr<TSpeechDispatcher> Open(std::string& why) {
        void* lib = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = ::dlerror();
            why = e ? e : "libspeechd.so.2 not found";
            return nullptr;
        }
        // Returning nullptr below destroys s: its destructor closes the library and skips close_,
        // since connection_ is still null.
        auto s = std::unique_ptr<TSpeechDispatcher>(new TSpeechDispatcher(lib));
        if (!s->open_ || !s->say_ || !s->cancel_ || !s->close_) {
            why = "libspeechd.so.2 lacks spd_open, spd_say, spd_cancel or spd_close";
            return nullptr;
        }
        // SPD_MODE_SINGLE (0): one connection, answers read in turn.
        s->connection_ = s->open_("zel", "main", nullptr, 0);
        if (!s->connection_) {
            why = "speech-dispatcher does not answer";
            return nullptr;
        }
        return s;
    }
    ~TSpeechDispatcher() {
        if (connection_) close_(connection_);
        ::dlclose(lib_);
    }
    void Say(const std::string& utf8) {
        // Cancelling first makes a new page cut off the one still being read.
        cancel_(connection_);
        say_(connection_, kPriorityText, utf8.c_str());
    }

private:
    using OpenFn = void* (*)(const char*, const char*, const char*, int);
    using SayFn = int (*)(void*, int, const char*);
    using ConnFn = int (*)(void*);
    using CloseFn = void (*)(void*);
    static constexpr int kPriorityText = 3;  // SPD_TEXT: cut by what comes next

    explicit TSpeechDispatcher(void* lib)
        : lib_(lib),
          open_(reinterpret_cast<OpenFn>(::dlsym(lib, "spd_open"))),
          say_(reinterpret_cast<SayFn>(::dlsym(lib, "spd_say"))),
          cancel_(reinterpret_cast<ConnFn>(::dlsym(lib, "spd_cancel"))),
          close_(reinterpret_cast<CloseFn>(::dlsym(lib, "spd_close"))) {}

    void* lib_;
    OpenFn open_;
    SayFn say_;
    ConnFn cancel_;
    CloseFn close_;
    void* connection_ = nullptr;
};

TSelfVoicing::TSelfVoicing() = default;

TSelfVoicing::~TSelfVoicing() {
    if (file_) std::fclose(file_);
}

bool TSelfVoicing::WriteTo(const std::string& path, std::string* err) {
    // Mode "w" empties an existing file; pages then follow one per line.
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    if (!file_ && err) *err = "cannot create " + path;
    return file_ != nullptr;
}

void TSelfVoicing::Page(const std::string& utf8) {
    if (file_) {
        // One page a line: a line break inside it becomes a space.
        std::string line;
        for (char c : utf8) line += (c == '\r' || c == '\n') ? ' ' : c;
        line += '\n';
        std::fputs(line.c_str(), file_);
        // Flushed each page so a program reading the file sees it at once.
        std::fflush(file_);
    }
    // The file is written whatever the speech settings. Speech needs --speak or a non-zero
    // setting, and the setting is read on every page, so turning it on applies to the next page.
    if (!aloud_ && ActiveSettings().SelfVoicing == 0) return;
    if (!speech_ && !speechFailed_) {
        std::string why;
        speech_ = TSpeechDispatcher::Open(why);
        if (!speech_) {
            // Remembered so a missing library is reported once and never loaded again this run.
            speechFailed_ = true;
            std::fprintf(stderr, "zel: the pages cannot be read aloud (%s); the game goes on silently\n", why.c_str());
        }
    }
    if (speech_) speech_->Say(utf8);
}

}  // namespace zel
