// One command context for the object-word tests: the command's fields as
// typed, integer and quoted-string arguments, the Result variables and the
// error lines kept for the test to read, a target script that records what
// the words set on it.
#pragma once

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "scriptdata/ObjectCommands.h"

namespace zel::test {

class TFakeCommandTarget final : public ICommandTarget {
public:
    bool canLogSkip = false;
    std::string textPrefix, emptyLineText;
    bool CanLogSkip() const override { return canLogSkip; }
    void SetTextPrefix(std::string_view text) override { textPrefix = text; }
    void SetEmptyLineText(std::string_view text) override { emptyLineText = text; }
    // Replacement rules as "pattern|replacement|kind".
    std::vector<std::string> rules;
    bool replacementOn = true;
    void AddReplacement(std::string_view p, std::string_view r, int32_t kind) override {
        rules.push_back(std::string(p) + "|" + std::string(r) + "|" + std::to_string(kind));
    }
    void RemoveReplacement(std::string_view p) override {
        std::erase_if(rules, [p](const std::string& r) { return r.substr(0, r.find('|')) == p; });
    }
    void ResetReplacements() override {
        rules.clear();
        replacementOn = true;
    }
    void SetReplacementEnabled(bool on) override { replacementOn = on; }
    bool ReplacementEnabled() const override { return replacementOn; }
};

class TFakeCommandContext final : public ICommandContext {
public:
    TScriptCommand cmd;
    std::vector<std::string> fields;
    // Result variables start as values no word writes, so a word that sets
    // nothing shows.
    std::vector<int32_t> ints = std::vector<int32_t>(4, -7);
    std::vector<std::string> strs = std::vector<std::string>(2, "?");
    std::vector<std::string> errors;
    int skips = 0, holds = 0;
    TFakeCommandTarget target;

    // The command word and its arguments, padded to the nine fields the
    // dispatcher always hands out.
    void Set(std::initializer_list<std::string> f) {
        fields = f;
        while (fields.size() < 9) fields.emplace_back();
        cmd.Code = Cmd(fields[0]);
        cmd.Fields = &fields;
    }
    const TScriptCommand& Command() const override { return cmd; }
    // "text" is a string, anything else a decimal integer (0 when it is none).
    TReturnValue Evaluate(std::string_view t) override {
        if (t.size() >= 2 && t[0] == '"') return TReturnValue::String(t.substr(1, t.size() - 2));
        int32_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return TReturnValue::Integer(v);
    }
    void ClearResults() override {
        std::fill(ints.begin(), ints.end(), 0);
        for (auto& s : strs) s.clear();
    }
    void SetResultInt(int32_t v, int32_t i) override { ints.at(static_cast<size_t>(i)) = v; }
    void SetResultStr(std::string_view t, int32_t i) override { strs.at(static_cast<size_t>(i)) = t; }
    void SkipTimeOnce() override { ++skips; }
    void HoldTwoFrames() override { ++holds; }
    std::string ResolvePath(std::string_view name, bool) override { return std::string(name); }
    void ReportError(std::string_view t) override { errors.emplace_back(t); }
    ICommandTarget& TargetScript() override { return target; }
};

}  // namespace zel::test
