// Self-voicing: every finished page of the script's message windows read
// aloud through speech-dispatcher, for players who cannot read small text,
// and, for automated runs, written to a file.
//
// speech-dispatcher's client library (libspeechd.so.2) is loaded when the
// first page is to be spoken, so a machine without it runs the game as
// before (it says once on standard error that it cannot speak). A new page
// cuts the one still being read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace zel {

class TSpeechDispatcher;

class TSelfVoicing {
public:
    TSelfVoicing();
    ~TSelfVoicing();
    TSelfVoicing(const TSelfVoicing&) = delete;
    TSelfVoicing& operator=(const TSelfVoicing&) = delete;

    // Speaking aloud for this run (the --speak option); the player's
    // SelfVoicing setting turns it on as well.
    void SetSpeakAloud(bool on) { aloud_ = on; }
    // Each page, UTF-8, one a line, appended to this file (--speech-out);
    // false with the reason when it cannot be created.
    bool WriteTo(const std::string& path, std::string* err);

    // A finished page, UTF-8.
    void Page(const std::string& utf8);

private:
    bool aloud_ = false;
    std::FILE* file_ = nullptr;
    std::unique_ptr<TSpeechDispatcher> speech_;
    bool speechFailed_ = false;
};

}  // namespace zel
