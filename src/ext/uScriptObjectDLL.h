// Script object plug-ins: shared libraries under the game's "DLL/" folder
// that add object classes to the script language (include/zel/plugin.h gives
// their C entry points). TScriptObjectDLL is one loaded plug-in, bound to its
// seven entry points; TScriptObjectClass is one script object a plug-in
// serves. Plug-ins are called on the engine's main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Errors.h"

struct ZelObjectParams;

namespace zel {

// A plug-in that cannot be loaded or bound; the message is Shift-JIS.
class EScriptObjectDLLError : public EZelError {
public:
    explicit EScriptObjectDLLError(const std::string& msg) : EZelError(msg) {}
};

// The longest text a 256-byte slot of the plug-in interface carries (a NUL
// always follows it).
constexpr size_t kPluginTextMax = 255;

// The first bytes of text, at most max of them, ending on a whole Shift-JIS
// character (a double-byte character that would be split is left out).
std::string_view CutOnCharacter(std::string_view text, size_t max = kPluginTextMax);

// Where a configured plug-in path ("DLL\\NAME.dll", "DLL/NAME.so" or a bare
// "NAME") lives: "DLL/NAME.so" under gameRoot, the folder and file found
// without regard to ASCII case. Returns the host path of an existing file;
// empty with refused = false when there is no such file, empty with refused
// = true when the path would leave the game's DLL folder (absolute, a drive,
// "..", or another folder).
std::string FindPluginFile(const std::string& gameRoot, std::string_view configured, bool& refused);

class TScriptObjectDLL {
public:
    // Loads the plug-in at the host path and binds its seven entry points,
    // then calls _DLLInitialize. Raises EScriptObjectDLLError with
    // "Not Found ObjectDLL \r\n(path)" when it cannot be loaded and with
    // "関数(NAME)の所得に失敗しました" for the first missing entry point.
    static std::unique_ptr<TScriptObjectDLL> Load(const std::string& hostPath);
    // Release.
    ~TScriptObjectDLL();
    TScriptObjectDLL(const TScriptObjectDLL&) = delete;
    TScriptObjectDLL& operator=(const TScriptObjectDLL&) = delete;

    // Calls _DLLFinalize once and unloads the module; later calls do nothing.
    void Release();
    bool Loaded() const { return handle_ != nullptr; }
    // The absolute path of the loaded module, at most 255 bytes.
    const std::string& ModulePath() const { return modulePath_; }

    intptr_t Create();
    void Destroy(intptr_t object);
    int32_t Init(intptr_t object);
    int32_t Op(intptr_t object, char* command, ZelObjectParams* params);

private:
    TScriptObjectDLL() = default;
    void* handle_ = nullptr;
    std::string modulePath_;
    void (*initialize_)() = nullptr;
    void (*finalize_)() = nullptr;
    intptr_t (*create_)() = nullptr;
    void (*destroy_)(intptr_t) = nullptr;
    int32_t (*init_)(intptr_t) = nullptr;
    void (*timeMove_)(intptr_t) = nullptr;
    int32_t (*op_)(intptr_t, char*, ZelObjectParams*) = nullptr;
};

// One evaluated argument of a command sent to a plug-in object.
struct TPluginArgument {
    int32_t Int = 0;
    std::string Text;
};

// What a plug-in gave back for a command.
struct TPluginAnswer {
    int32_t Result = 0;  // 0 not handled, 2 handled with results, else handled
    std::array<int32_t, 8> Ints{};
    std::array<std::string, 8> Texts;  // each up to its first NUL, at most 256 bytes
};

// Fills the 2080-byte block: every integer, and every text cut to 255 bytes
// on a character boundary and NUL-terminated; the rest zero.
void FillPluginParams(const std::array<TPluginArgument, 8>& args, ZelObjectParams& params);
// Reads the block back as the plug-in left it (a text slot without a NUL
// gives its 256 bytes, never more).
void ReadPluginParams(const ZelObjectParams& params, TPluginAnswer& answer);

// A script object served by a plug-in: created with ObjectCreate, destroyed
// with ObjectDestroy. It keeps its plug-in loaded while it lives.
class TScriptObjectClass {
public:
    explicit TScriptObjectClass(std::shared_ptr<TScriptObjectDLL> dll);
    ~TScriptObjectClass();
    TScriptObjectClass(const TScriptObjectClass&) = delete;
    TScriptObjectClass& operator=(const TScriptObjectClass&) = delete;

    // ObjectInit: the object's reset.
    int32_t Init();
    // Sends one command: the word (cut to 255 bytes on a character boundary)
    // and the eight arguments; answer holds the result and, for result 2,
    // the block as the plug-in left it.
    void Command(std::string_view word, const std::array<TPluginArgument, 8>& args, TPluginAnswer& answer);

private:
    std::shared_ptr<TScriptObjectDLL> dll_;
    intptr_t handle_ = 0;
};

}  // namespace zel
