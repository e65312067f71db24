#include "script/ZelVariableDump.h"

#include "base/Sjis.h"
#include "scriptdata/ZelValueStore.h"

namespace zel {

std::string EscapeDumpText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Walked by character: the trail byte of a double-byte character (0x5C
    // in 表 or ソ) is part of it and never an escape. A lead byte before a
    // TAB, LF or CR (no character of the code page) stands alone, so the
    // control byte is still escaped and the line stays whole.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (CharLen(text, i) == 2 && text[i + 1] != '\t' && text[i + 1] != '\n' && text[i + 1] != '\r') {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

void DumpVariables(const TValue& store, int scope, std::string& out) {
    for (int32_t i = 0; i < store.Count(); ++i) {
        const TValueArrayCustom* a = store.Item(i).Data.get();
        if (!a) continue;
        out += std::to_string(scope);
        out += '\t';
        out += EscapeDumpText(a->Name);
        out += '\t';
        out += EscapeDumpText(a->TypeName);
        out += '\t';
        out += std::to_string(a->Count);
        TReturnValue v;
        for (int32_t e = 0; e < a->Count; ++e) {
            out += '\t';
            if (!a->GetItem(e, v)) continue;
            if (v.Kind == rkInteger) out += std::to_string(v.IntValue);
            else out += EscapeDumpText(v.Text);
        }
        out += '\n';
    }
}

}  // namespace zel
