/* The public C header for engine plug-ins: shared libraries that a game places
 * in "DLL/" under its game root and that the engine loads with dlopen at
 * start-up. Every entry point uses the C calling convention and Shift-JIS text.
 *
 * Plug-ins are native code: the engine loads a game's plug-ins only when the
 * player allows it for that game (asked once, remembered with a hash of each
 * plug-in file; a changed file asks again). */
#ifndef ZEL_PLUGIN_H
#define ZEL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Line rewriting, "DLL/SCRREP.so" (optional).
 *
 * Called for every script source line before the reader interprets it, while
 * the script has replacement switched on. line points to a buffer of
 * ZEL_SRREPLACE_BUFFER_SIZE bytes that holds the line as NUL-terminated text;
 * the plug-in rewrites it in place. The engine reads the new line up to the
 * first NUL, at most ZEL_SRREPLACE_BUFFER_SIZE bytes. Lines that do not fit
 * the buffer (or hold a NUL byte) are never passed and stay unchanged. */
#define ZEL_SRREPLACE_BUFFER_SIZE 1024

typedef void (*ZelSRReplaceFn)(char* line);
void SRReplace(char* line);

/* Script object classes, "DLL/NAME.so" named by the game's settings
 * (DLLObject[n]=DLL\NAME.dll,classword; the engine loads DLL/NAME.so).
 *
 * A script declares an object of the class with the class word as its type
 * ("\var,obj,o,classword"); every command the engine does not handle itself
 * is handed to ObjectOP. All seven entry points must be exported, or the
 * plug-in does not load. The engine calls them on its main thread only.
 *
 *   _DLLInitialize   once, right after the plug-in is loaded
 *   _DLLFinalize     once, before the plug-in is unloaded at engine shutdown
 *   ObjectCreate     for each new script object of the class; the handle it
 *                    returns names the object in the calls below (the engine
 *                    never shows it to scripts nor stores it in saves)
 *   ObjectDestroy    when that object goes
 *   ObjectInit       when the object is reset
 *   ObjectTimeMove   must be exported; the engine does not call it
 *   ObjectOP         for each command: command holds the command word as
 *                    written (with its backslash), NUL-terminated in
 *                    ZEL_OBJECT_COMMAND_SIZE bytes; params holds the eight
 *                    evaluated arguments (integer value and text; an absent
 *                    argument is 0 and empty). Return 0 when the command is
 *                    not the plug-in's (the script gets an error), 2 to hand
 *                    results back: every nonzero Int[j] becomes ResultInt[j]
 *                    and every non-empty Str[j] ResultStr[j] (up to its first
 *                    NUL, at most 256 bytes); any other value accepts the
 *                    command without results.
 *
 * Texts are Shift-JIS. The engine cuts a longer argument or command word to
 * 255 bytes on a character boundary, so each slot always holds a NUL. */
#define ZEL_OBJECT_COMMAND_SIZE 256
#define ZEL_OBJECT_SLOTS 8
#define ZEL_OBJECT_TEXT_SIZE 256

typedef intptr_t ZelObjectHandle;

typedef struct ZelObjectParams {
    int32_t Int[ZEL_OBJECT_SLOTS];
    char Str[ZEL_OBJECT_SLOTS][ZEL_OBJECT_TEXT_SIZE];
} ZelObjectParams;

#ifdef __cplusplus
static_assert(sizeof(ZelObjectParams) == 2080, "the parameter block is 2080 bytes");
#else
_Static_assert(sizeof(ZelObjectParams) == 2080, "the parameter block is 2080 bytes");
#endif

typedef void (*ZelDLLInitializeFn)(void);
typedef void (*ZelDLLFinalizeFn)(void);
typedef ZelObjectHandle (*ZelObjectCreateFn)(void);
typedef void (*ZelObjectDestroyFn)(ZelObjectHandle object);
typedef int32_t (*ZelObjectInitFn)(ZelObjectHandle object);
typedef void (*ZelObjectTimeMoveFn)(ZelObjectHandle object);
typedef int32_t (*ZelObjectOPFn)(ZelObjectHandle object, char* command, ZelObjectParams* params);

void _DLLInitialize(void);
void _DLLFinalize(void);
ZelObjectHandle ObjectCreate(void);
void ObjectDestroy(ZelObjectHandle object);
int32_t ObjectInit(ZelObjectHandle object);
void ObjectTimeMove(ZelObjectHandle object);
int32_t ObjectOP(ZelObjectHandle object, char* command, ZelObjectParams* params);

#ifdef __cplusplus
}
#endif

#endif /* ZEL_PLUGIN_H */
