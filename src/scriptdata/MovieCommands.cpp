/*
 * Answers the "show" kind's words against one shared video player, which may be null. Without a
 * player each action is skipped, and each question answers 0 or an empty name. The load, play and
 * close words hold the script for two frames. The handler ignores the object name, so every object
 * of the kind drives the same player.
 */
#include "scriptdata/MovieCommands.h"

#include <algorithm>

#include "base/Sjis.h"
#include "media/VideoPlayer.h"
#include "scriptdata/ObjectCommands.h"

namespace zel {

namespace {

bool MovieCommand(ICommandContext& s, TZelDirectShowPlayer* p) {
    auto arg = [&](size_t i) { return s.IntArg(i); };
    switch (s.Code()) {
        case Cmd("l"): {
            const std::string name = s.StrArg(1);
            // Without a player the load always counts as failed, and it is reported with the name
            // as evaluated.
            if (!p || !p->Open(name)) s.ReportError(Sj("\\l:ムービーファイルのロードに失敗：") + name);
            // The hold comes after the load whether or not the load succeeded.
            s.HoldTwoFrames();
            return true;
        }
        case Cmd("p"):
            if (p) p->Play();
            s.HoldTwoFrames();
            return true;
        case Cmd("s"):
            if (p) p->Pause();
            return true;
        case Cmd("i"):
            if (p) p->Close();
            s.HoldTwoFrames();
            return true;
        case Cmd("v"): {
            const int32_t v = arg(1);
            // Negative volumes are raised to 0; larger values are passed on as given.
            if (p) p->SetVolume(std::max(v, 0));
            return true;
        }
        case Cmd("sk"): {
            const int32_t ms = arg(1);
            if (p) p->Seek(ms);
            return true;
        }
        case Cmd("pp"): {
            const int32_t x = arg(1), y = arg(2);
            if (p) p->SetPosition(x, y);
            return true;
        }
        case Cmd("ss"): {
            const int32_t w = arg(1), h = arg(2);
            if (p) p->SetSize(w, h);
            return true;
        }
        case Cmd("?l"):
            s.ClearResults();
            s.SetResultStr(p ? p->FileName() : std::string());
            return true;
        case Cmd("?v"): s.AnswerInts({p ? p->Volume() : 0}); return true;
        // "?p" answers 1 only when the player's state is 2.
        case Cmd("?p"): s.AnswerInts({p && p->State() == 2 ? 1 : 0}); return true;
        case Cmd("?sk"): s.AnswerInts({p ? p->Position() : 0}); return true;
        // "?tt" clears the Result variables before answering the same length.
        case Cmd("tt"): s.SetResultInt(p ? p->Length() : 0); return true;  // no clear: not a "?" word
        case Cmd("?tt"): s.AnswerInts({p ? p->Length() : 0}); return true;
        case Cmd("?pp"): s.AnswerInts({p ? p->X() : 0, p ? p->Y() : 0}); return true;
        case Cmd("?ss"): s.AnswerInts({p ? p->Width() : 0, p ? p->Height() : 0}); return true;
        default: return false;
    }
}

}  // namespace

void RegisterMovieCommands(TObjectCommandRegistry& registry, TZelDirectShowPlayer* player) {
    // The player pointer is copied into the handler, so the player must outlive the registry's use
    // of it.
    registry.Register(kKindMovie, [player](ICommandContext& c, std::string_view) { return MovieCommand(c, player); });
}

}  // namespace zel
