/*
 * Finds, loads and drives script object plug-ins, shared libraries whose C entry points are looked
 * up by name. FindPluginFile turns a configured path into a host file under the game's DLL folder,
 * and TScriptObjectDLL::Load opens it, binds all seven entry points and then runs its initializer.
 * TScriptObjectClass holds a shared pointer to the loaded plug-in and one object handle from it,
 * passing commands through the fixed 2080-byte parameter block that FillPluginParams and
 * ReadPluginParams fill and read. Text crossing to a plug-in is cut on whole Shift-JIS characters
 * to fit 256-byte slots with their NUL.
 */
#include "ext/uScriptObjectDLL.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <vector>

#include "base/Sjis.h"
#include "zel/plugin.h"

namespace zel {

namespace {

namespace fs = std::filesystem;

// The block is shared with plug-in code, so its layout is pinned: eight 4-byte integers and eight
// 256-byte text slots make 32 + 2048 = 2080 bytes.
static_assert(sizeof(ZelObjectParams) == 2080);
static_assert(sizeof(ZelObjectParams::Str[0]) == kPluginTextMax + 1);

// The entry of dir whose name equals name without regard to ASCII case (the
// exact name first); empty when there is none.
fs::path FindNoCase(const fs::path& dir, const std::string& name, bool wantDirectory) {
    auto fits = [wantDirectory](const fs::path& p) {
        std::error_code statError;
        return wantDirectory ? fs::is_directory(p, statError) : fs::is_regular_file(p, statError);
    };
    // The exact name is tried first, so a directory scan happens only when the case differs.
    if (fits(dir / name)) return dir / name;
    std::error_code ec;
    // Error codes keep an unreadable folder from throwing; which of several case variants wins
    // follows the directory's iteration order.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualsNoCase(it->path().filename().string(), name) && fits(it->path())) return it->path();
    }
    return {};
}

std::string PathForMessage(const std::string& p) {
    std::string sjis;
    // A path that has no Shift-JIS form goes into the message unconverted.
    return Utf8ToSjis(p, sjis) ? sjis : p;
}

std::string MissingExport(const char* name) { return Sj("関数(") + name + Sj(")の所得に失敗しました"); }

}  // namespace

std::string_view CutOnCharacter(std::string_view text, size_t max) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = NextCharPos(text, pos);
        // Stops before any character whose last byte would pass max, so pos is always on a
        // character boundary.
        if (next > max) break;
        pos = next;
    }
    return text.substr(0, pos);
}

std::string FindPluginFile(const std::string& gameRoot, std::string_view configured, bool& refused) {
    refused = false;
    // The path as written, split on both separators (a backslash that is the
    // second byte of a double-byte character separates nothing).
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < configured.size(); i = NextCharPos(configured, i)) {
        const char c = configured[i];
        if (c == '\\' || c == '/') parts.emplace_back();
        else parts.back().append(configured.substr(i, CharLen(configured, i)));
    }
    // A colon as the second byte marks a drive, as in "C:foo.dll", and is refused.
    const bool drive = configured.size() >= 2 && configured[1] == ':';
    bool bad = drive || parts.size() > 2 || configured.empty();
    for (const std::string& p : parts)
        if (p.empty() || p == "." || p == "..") bad = true;
    // A two-part path is allowed only with a folder named DLL in any case, so "dll/x.so" passes
    // and "lib/x.so" is refused.
    if (!bad && parts.size() == 2 && !EqualsNoCase(parts[0], "DLL")) bad = true;
    if (bad) {
        refused = true;
        return {};
    }
    // "NAME.dll" as the settings of the original platform name it is "NAME.so" here.
    std::string name = parts.back();
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // "Foo.dll" becomes "Foo.so", "Foo.so" stays, and "Foo" or "Foo.bin" gain ".so".
    if (EqualsNoCase(ext, ".dll")) name.replace(dot, std::string::npos, ".so");
    else if (!EqualsNoCase(ext, ".so")) name += ".so";
    const std::string hostName = SjisToUtf8(name);
    const fs::path dir = FindNoCase(fs::path(gameRoot.empty() ? "." : gameRoot), "DLL", true);
    if (dir.empty()) return {};
    const fs::path file = FindNoCase(dir, hostName, false);
    return file.empty() ? std::string() : file.string();
}

std::unique_ptr<TScriptObjectDLL> TScriptObjectDLL::Load(const std::string& hostPath) {
    std::error_code ec;
    // An absolute path keeps dlopen from searching the library paths for a bare file name.
    fs::path abs = fs::absolute(hostPath, ec);
    if (ec) abs = hostPath;
    std::unique_ptr<TScriptObjectDLL> dll(new TScriptObjectDLL);
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here, and RTLD_LOCAL keeps
    // one plug-in's symbols from serving another's.
    dll->handle_ = dlopen(abs.c_str(), RTLD_NOW | RTLD_LOCAL);
    // On this throw the handle is null, so the destructor's Release does nothing.
    if (!dll->handle_) throw EScriptObjectDLLError("Not Found ObjectDLL \r\n(" + PathForMessage(abs.string()) + ")");
    dll->modulePath_ = std::string(CutOnCharacter(abs.string()));
    // Bound in this order; the first one missing fails the load (the module
    // is closed without its finalizer, which was never reached).
    auto bind = [&dll](const char* name, auto& slot) {
        void* sym = dlsym(dll->handle_, name);
        if (!sym) {
            dlclose(dll->handle_);
            dll->handle_ = nullptr;
            throw EScriptObjectDLLError(MissingExport(name));
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(sym);
    };
    bind("_DLLInitialize", dll->initialize_);
    bind("_DLLFinalize", dll->finalize_);
    bind("ObjectCreate", dll->create_);
    bind("ObjectDestroy", dll->destroy_);
    bind("ObjectInit", dll->init_);
    bind("ObjectTimeMove", dll->timeMove_);
    bind("ObjectOP", dll->op_);
    // The initializer runs only after every entry point is bound, so a load that throws never
    // calls either hook.
    dll->initialize_();
    return dll;
}

TScriptObjectDLL::~TScriptObjectDLL() { Release(); }

void TScriptObjectDLL::Release() {
    if (!handle_) return;
    // The finalizer runs before the module is unloaded; the pointers are cleared after, so later
    // calls to Create, Init or Op answer 0.
    if (finalize_) finalize_();
    dlclose(handle_);
    handle_ = nullptr;
    initialize_ = finalize_ = nullptr;
    create_ = nullptr;
    destroy_ = nullptr;
    init_ = nullptr;
    timeMove_ = nullptr;
    op_ = nullptr;
}

intptr_t TScriptObjectDLL::Create() { return create_ ? create_() : 0; }

void TScriptObjectDLL::Destroy(intptr_t object) {
    if (destroy_) destroy_(object);
}

int32_t TScriptObjectDLL::Init(intptr_t object) { return init_ ? init_(object) : 0; }

int32_t TScriptObjectDLL::Op(intptr_t object, char* command, ZelObjectParams* params) {
    return op_ ? op_(object, command, params) : 0;
}

void FillPluginParams(const std::array<TPluginArgument, 8>& args, ZelObjectParams& params) {
    // Zeroing first leaves a NUL after every text, which is cut to 255 bytes of its 256-byte slot.
    std::memset(&params, 0, sizeof params);
    for (size_t i = 0; i < args.size(); ++i) {
        params.Int[i] = args[i].Int;
        const std::string_view text = CutOnCharacter(args[i].Text);
        std::memcpy(params.Str[i], text.data(), text.size());
    }
}

void ReadPluginParams(const ZelObjectParams& params, TPluginAnswer& answer) {
    for (size_t i = 0; i < answer.Ints.size(); ++i) {
        answer.Ints[i] = params.Int[i];
        // strnlen stops at the slot's end, so a slot without a NUL gives its 256 bytes.
        answer.Texts[i].assign(params.Str[i], strnlen(params.Str[i], sizeof params.Str[i]));
    }
}

TScriptObjectClass::TScriptObjectClass(std::shared_ptr<TScriptObjectDLL> dll) : dll_(std::move(dll)) {
    // The shared pointer keeps the module loaded until the object is destroyed with its own
    // plug-in.
    if (dll_) handle_ = dll_->Create();
}

TScriptObjectClass::~TScriptObjectClass() {
    if (dll_) dll_->Destroy(handle_);
}

int32_t TScriptObjectClass::Init() { return dll_ ? dll_->Init(handle_) : 0; }

void TScriptObjectClass::Command(std::string_view word, const std::array<TPluginArgument, 8>& args,
                                 TPluginAnswer& answer) {
    // The answer is reset first, so a command without a plug-in leaves Result 0, not handled.
    answer = TPluginAnswer{};
    if (!dll_) return;
    ZelObjectParams params;
    FillPluginParams(args, params);
    char command[ZEL_OBJECT_COMMAND_SIZE] = {};
    const std::string_view w = CutOnCharacter(word);
    std::memcpy(command, w.data(), w.size());
    answer.Result = dll_->Op(handle_, command, &params);
    // Only result 2 copies the block back; other results leave the integers zero and the texts
    // empty.
    if (answer.Result == 2) ReadPluginParams(params, answer);
}

}  // namespace zel
