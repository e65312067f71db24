/*
 * Registers the handlers of the save-data and system-data command kinds against a records object
 * and, for a child script, its parent's records. Each handler switches on the command code and
 * answers false for a code it does not know. Most save-data codes answer one integer result
 * through the shared tail of the handler; gd fills six integers and four strings itself.
 */
#include "records/RecordCommands.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "records/ZelRecords.h"
#include "records/ZelSaveData.h"
#include "script/ZelScriptLib.h"
#include "scriptdata/ObjectCommands.h"

namespace zel {

namespace {

// Year, month, day, hour, minute, second of a day count since 1899-12-30.
void SplitDays(double days, int32_t out[6]) {
    // A day count that is not finite or lies outside this range is read as day 0, so gmtime_r is
    // only given a time inside the accepted range.
    if (!std::isfinite(days) || days < -693593.0 || days > 2958466.0) days = 0;
    // Whole milliseconds first (a stored day fraction is never exact), then
    // the second the time falls in: 10:30:59.7 is second 59.
    const double secs = std::floor(std::floor((days - 25569.0) * 86400000.0 + 0.5) / 1000.0);
    const time_t t = static_cast<time_t>(secs);
    tm parts{};
    ::gmtime_r(&t, &parts);
    out[0] = parts.tm_year + 1900;
    out[1] = parts.tm_mon + 1;
    out[2] = parts.tm_mday;
    out[3] = parts.tm_hour;
    out[4] = parts.tm_min;
    out[5] = parts.tm_sec;
}

}  // namespace

void RegisterRecordCommands(TObjectCommandRegistry& registry, TZelRecords& own, TZelRecords* parent) {
    // A command from a script other than own's goes to the parent's records when there is a
    // parent; every other command, and every command when parent is null, goes to own.
    auto target = [&own, parent](ICommandContext& c) -> TZelRecords& {
        return parent && &c.TargetScript() != &own.Script() ? *parent : own;
    };
    registry.Register(kKindSaveData, [&own, target](ICommandContext& c, std::string_view) {
        const std::string name = c.StrArg(1);
        int32_t r = 0;
        switch (c.Code()) {
            case Cmd("s"): r = target(c).SaveGame(name, true); break;
            case Cmd("l"): r = target(c).RequestLoad(name); break;
            case Cmd("g"): {
                TZelRecords& rec = target(c);
                const auto path = rec.PathOf(name);
                TZelSaveData d(rec.Config().key);
                // g answers 1 only when the name has a path and ReadFile succeeds; nothing is
                // loaded.
                r = path && d.ReadFile(*path, false, false);
                break;
            }
            case Cmd("d"): r = target(c).DeleteSave(name); break;
            case Cmd("c"): {
                // c and gd use own's folder and key, not the target's.
                const auto path = own.PathOf(name);
                TZelSaveData d(own.Config().key);
                if (path && d.ReadFile(*path, true, true)) {
                    const std::string text = d.Text();
                    const double time = d.SaveTime();
                    const std::string thumb = d.ThumbnailBmp();
                    // Arguments 2 to 5 replace the header's four names; the newest-log text, save
                    // time and thumbnail read from the file are written back as they were.
                    d.SetHeader(c.StrArg(2), c.StrArg(3), text, c.StrArg(4), c.StrArg(5), time);
                    d.SetThumbnailBmp(thumb);
                    std::string err;
                    r = d.WriteFile(*path, true, true, &err);
                    if (!r) std::fprintf(stderr, "zel: \\c: %s\n", err.c_str());  // answers 0; the game goes on
                }
                break;
            }
            case Cmd("gd"): {
                // Results are cleared first, so a save that cannot be read answers with no results
                // at all.
                c.ClearResults();
                const auto path = own.PathOf(name);
                TZelSaveData d(own.Config().key);
                if (path && d.ReadFile(*path, false, false)) {
                    int32_t f[6];
                    SplitDays(d.SaveTime(), f);
                    for (int i = 0; i < 6; ++i) c.SetResultInt(f[i], i);
                    for (int i = 0; i < 4; ++i) c.SetResultStr(d.Name(i), i);
                }
                return true;
            }
            default: return false;
        }
        // Every code that breaks out of the switch answers r as its only result.
        c.ClearResults();
        c.SetResultInt(r);
        return true;
    });
    registry.Register(kKindSystemData, [target](ICommandContext& c, std::string_view) {
        switch (c.Code()) {
            case Cmd("s"): target(c).SaveSystemData(c.StrArg(1)); return true;
            case Cmd("l"): target(c).LoadSystemData(c.StrArg(1)); return true;
            case Cmd("i"): target(c).Script().Calc().SystemStore().Clear(); return true;
            default: return false;
        }
    });
}

}  // namespace zel
