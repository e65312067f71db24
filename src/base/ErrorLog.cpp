/*
 * Keeps the engine's error list, error flag, log folder and line sink in one function-local
 * static, built on first use, that every function here reads or changes. A logged line goes to the
 * list, then to the sink, then to the log file.
 */
#include "base/ErrorLog.h"

#include <cstdio>

namespace zel {

namespace {

// The one piece of global mutable state the engine keeps on purpose: every
// subsystem reports into the same list.
struct ErrorState {
    std::vector<std::string> lines;
    bool flag = false;
    std::string folder;
    ErrorLineSink sink = nullptr;
};

ErrorState& State() {
    static ErrorState s;
    return s;
}

}  // namespace

void ReportError(std::string_view text) {
    State().flag = true;
    std::string line = "[ERROR]:";
    line += text;
    LogLine(line);
}

void LogLine(std::string_view text) {
    ErrorState& s = State();
    s.lines.emplace_back(text);
    if (s.sink) s.sink(text);
    if (s.folder.empty()) return;
    const std::string path = s.folder + "/ERRORLOG.txt";
    // The file is reopened for each line; the first line after the list was emptied (by
    // ClearErrors or KeepFirstErrors with 0) truncates it.
    std::FILE* f = std::fopen(path.c_str(), s.lines.size() == 1 ? "wb" : "ab");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fwrite("\r\n", 1, 2, f);
    std::fclose(f);
}

// The error flag is left as it is.
void ClearErrors() { State().lines.clear(); }

void KeepFirstErrors(size_t count, bool flag) {
    if (State().lines.size() > count) State().lines.resize(count);
    SetErrorFlag(flag);
}
const std::vector<std::string>& ErrorLines() { return State().lines; }
bool ErrorFlag() { return State().flag; }
void SetErrorFlag(bool on) { State().flag = on; }
void SetErrorLogFolder(const std::string& folder) { State().folder = folder; }
void SetErrorLineSink(ErrorLineSink sink) { State().sink = sink; }

}  // namespace zel
