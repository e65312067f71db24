// The script linter behind "zel --lint": reads every script of a game
// without running it and reports what would stop it at run time.
//
// Each file is read line by line as the loader reads it (the same comment
// stripping, the same segment cut at backslashes outside quotes and braces)
// and every command segment is checked:
//   - syntax: a double quote, a brace or a bracket left open in a command;
//   - an unknown command word (no handler of the interpreter or of any object
//     kind takes it; while an extension object is in scope, its words are
//     its own and are not checked);
//   - "\go", "\jmp" and "\sub" whose literal label ("@@name" or "\"@@name\"")
//     or literal file does not exist (the target file is loaded with its
//     includes, as the reader loads it); computed targets are not checked;
//   - includes ("@@@name", "@@@!name") of missing files or of the file itself;
//   - unbalanced blocks: "\if", "\for", "\case" left open before a label line
//     or the end of the file, "\fi"/"\end"/"\next" with no open block,
//     "\else"/"\then"/"\ans" outside their blocks, "\brk"/"\cnt" outside a
//     "\for".
// A message-text line (one that the text-line prefix is put before) starts
// with text for the message window; the commands begin at its first backslash. Positions are the line in the file (1-based) and the column counted
// in characters of the line as written (1-based), so they match what an
// editor shows for the UTF-8 source.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class IGameFiles;
class TZelReader;

struct TLintFinding {
    std::string file;     // game path of the script, UTF-8
    std::string label;    // the label line above the position, UTF-8; empty before the first
    int32_t line = 0;     // 1-based line in the file
    int32_t column = 0;   // 1-based, in characters
    std::string message;  // UTF-8
};

// Whether some handler of the interpreter or of an object kind takes the
// packed command word (CommandCode).
bool IsKnownCommandWord(int32_t code);

class TScriptLinter {
public:
    // files: the game's files; names: every file the game holds (scripts are
    // those ending in ".s"), used to accept a file found through a search path.
    TScriptLinter(IGameFiles& files, std::vector<std::string> names);
    ~TScriptLinter();

    // The script object classes the game's plug-ins provide (the DLLObject
    // settings): objects declared with these type words take words of their own.
    void SetExtensionClasses(std::vector<std::string> classes);

    // Lints every ".s" file of the names, in order.
    void LintAll();
    // Lints one script file.
    void LintFile(const std::string& name);

    const std::vector<TLintFinding>& Findings() const { return findings_; }
    // "FILE:LINE:COLUMN: LABEL: MESSAGE" (without the label part before the
    // first label of a file).
    static std::string Format(const TLintFinding& f);

private:
    struct TFileState;
    struct TBlock {
        int32_t code;
        int32_t line, column;
    };

    void LintSegment(TFileState& st, std::string_view seg, size_t at);
    void CheckSyntax(TFileState& st, std::string_view seg, size_t at);
    void CheckBlocks(TFileState& st, int32_t code, size_t at);
    void CheckTarget(TFileState& st, const std::vector<std::string>& f, size_t at);
    void TrackScope(TFileState& st, int32_t code, const std::vector<std::string>& f);
    void CloseBlocks(TFileState& st, std::string_view why);
    void Add(const TFileState& st, size_t at, const std::string& message);
    void AddAt(const std::string& file, const std::string& label, int32_t line, int32_t column,
               const std::string& message);
    // The reader holding that file with its includes; null when it does not load.
    TZelReader* Loaded(const std::string& name);
    bool FileFound(const std::string& name);

    IGameFiles& files_;
    std::vector<std::string> names_;
    std::map<std::string, std::unique_ptr<TZelReader>> loaded_;  // lower-case name -> reader (null: failed)
    std::set<std::string> extensionClasses_;                     // lower case
    std::set<std::string> extensionObjects_;                     // lower-case names of extension objects
    std::vector<TLintFinding> findings_;
    std::set<std::string> seen_;  // findings already reported (file, line, column, message)
};

}  // namespace zel
