/* A script object plug-in for the extension tests. Every call is appended to
 * the file named by ZEL_OBJECT_PLUGIN_LOG ("init", "create", "destroy",
 * "reset", "op WORD", "final"), so a test can see what the engine called and
 * in which order. Built a second time with ZEL_NO_TIME_MOVE, without the
 * ObjectTimeMove entry point.
 *
 * Words: "\echo" sends the block back as it came (result 2); "\fill" fills
 * text slot 3 with 256 bytes and no NUL and sets integer 1 (result 2);
 * "\quiet" sets integer 0 and answers 1; anything else answers 0. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zel/plugin.h"

static void Log(const char* what, const char* word) {
    const char* path = getenv("ZEL_OBJECT_PLUGIN_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    fprintf(f, word ? "%s %s\n" : "%s\n", what, word);
    fclose(f);
}

static int objects;

void _DLLInitialize(void) { Log("init", NULL); }
void _DLLFinalize(void) { Log("final", NULL); }

ZelObjectHandle ObjectCreate(void) {
    Log("create", NULL);
    /* Handles above 4 GiB show that the engine keeps all of intptr_t. */
    return (ZelObjectHandle)(((intptr_t)1 << 40) + ++objects);
}

void ObjectDestroy(ZelObjectHandle object) { Log((object >> 40) == 1 ? "destroy" : "destroy-bad-handle", NULL); }

int32_t ObjectInit(ZelObjectHandle object) {
    (void)object;
    Log("reset", NULL);
    return 0;
}

#ifndef ZEL_NO_TIME_MOVE
void ObjectTimeMove(ZelObjectHandle object) { (void)object; }
#endif

int32_t ObjectOP(ZelObjectHandle object, char* command, ZelObjectParams* p) {
    if ((object >> 40) != 1) return 0;
    Log("op", command);
    if (strcmp(command, "\\echo") == 0) return 2;
    if (strcmp(command, "\\fill") == 0) {
        memset(p->Str[3], 'f', sizeof p->Str[3]);
        p->Int[1] = 7;
        return 2;
    }
    if (strcmp(command, "\\quiet") == 0) {
        p->Int[0] = 99;
        return 1;
    }
    return 0;
}
