// The plug-in parameter block both ways: arguments of any bytes go in cut to
// 255 bytes on whole characters with a NUL after them, and whatever a
// plug-in leaves in the 2080 bytes comes back as at most 256 bytes a text
// slot, never read past its slot.
//
// Input: up to 2080 bytes that the fake plug-in writes over the block (the
// rest as it was filled), then, after those, the argument texts, split at
// NUL bytes.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "ext/uScriptObjectDLL.h"
#include "zel/plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const size_t written = size < sizeof(ZelObjectParams) ? size : sizeof(ZelObjectParams);
    std::array<TPluginArgument, 8> args;
    size_t slot = 0;
    for (size_t i = written; i < size && slot < args.size(); ++i) {
        if (data[i] == 0) ++slot;
        else args[slot].Text += static_cast<char>(data[i]);
    }
    for (size_t i = 0; i < args.size(); ++i) args[i].Int = static_cast<int32_t>(args[i].Text.size());

    ZelObjectParams params;
    FillPluginParams(args, params);
    for (size_t i = 0; i < args.size(); ++i) {
        const size_t len = strnlen(params.Str[i], sizeof params.Str[i]);
        // Always a NUL, and the text a whole-character prefix of the argument.
        if (len > kPluginTextMax || args[i].Text.compare(0, len, params.Str[i], len) != 0) __builtin_trap();
        const std::string_view cut = CutOnCharacter(args[i].Text);
        if (args[i].Text.find('\0') == std::string::npos && len != cut.size()) __builtin_trap();
        if (CutOnCharacter(cut) != cut) __builtin_trap();
        if (params.Int[i] != args[i].Int) __builtin_trap();
    }

    // The fake plug-in writes its answer over the block.
    std::memcpy(&params, data, written);
    TPluginAnswer answer;
    ReadPluginParams(params, answer);
    for (size_t i = 0; i < answer.Texts.size(); ++i) {
        const std::string& t = answer.Texts[i];
        if (t.size() > sizeof params.Str[i] || t.find('\0') != std::string::npos) __builtin_trap();
        if (answer.Ints[i] != params.Int[i]) __builtin_trap();
    }
    return 0;
}
