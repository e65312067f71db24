/* A sample script object plug-in: the class "counter" (the word is the game's
 * choice, in System/etc/Game.dat).
 *
 * Build it as a shared library (the engine's build makes it as counter.so;
 * on its own: cc -shared -fPIC -O2 -I include SamplePlugin.c -o counter.so)
 * and put it in the game folder as DLL/counter.so, then name it in Game.dat:
 *
 *     DLLObject[0]=DLL\counter.dll,counter
 *
 * A script then uses it like any other object:
 *
 *     \var,counter,c
 *     \scp,c
 *     \set,5           // the count becomes 5
 *     \add,3           // ResultInt[0] = 8, ResultStr[0] = "count 8"
 *     \name,Aoi        // remembers a name (at most 255 bytes arrive)
 *     \hello           // ResultStr[0] = "hello, Aoi"
 *     \move,100,40,4   // a timed move to (100, 40) in 4 steps
 *     \step            // one step of the move; ResultInt[0 .. 1] = the position
 *     \echo,1,"a",...  // every argument back: ResultInt[j], ResultStr[j]
 *
 * Every word arrives with its backslash. A word the class does not know
 * answers 0: the script then gets the engine's "unknown command" error. The
 * engine calls every entry point on its main thread. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zel/plugin.h"

typedef struct Counter {
    int32_t count;
    char name[ZEL_OBJECT_TEXT_SIZE];
    int32_t x, y;                /* the position */
    int32_t toX, toY, stepsLeft; /* the timed move under way */
} Counter;

static int liveObjects;

void _DLLInitialize(void) { liveObjects = 0; }

void _DLLFinalize(void) {
    /* The engine destroys every object before it finalises the plug-in. */
    if (liveObjects != 0) fprintf(stderr, "counter plug-in: %d objects were not destroyed\n", liveObjects);
}

ZelObjectHandle ObjectCreate(void) {
    Counter* c = calloc(1, sizeof *c);
    if (c) ++liveObjects;
    return (ZelObjectHandle)c;
}

void ObjectDestroy(ZelObjectHandle object) {
    if (!object) return;
    free((Counter*)object);
    --liveObjects;
}

int32_t ObjectInit(ZelObjectHandle object) {
    Counter* c = (Counter*)object;
    if (c) memset(c, 0, sizeof *c);
    return 0;
}

/* One step of the timed move: an equal share of the way that is left. */
void ObjectTimeMove(ZelObjectHandle object) {
    Counter* c = (Counter*)object;
    if (!c || c->stepsLeft <= 0) return;
    c->x = (int32_t)(c->x + ((int64_t)c->toX - c->x) / c->stepsLeft);
    c->y = (int32_t)(c->y + ((int64_t)c->toY - c->y) / c->stepsLeft);
    --c->stepsLeft;
}

int32_t ObjectOP(ZelObjectHandle object, char* command, ZelObjectParams* p) {
    Counter* c = (Counter*)object;
    if (!c) return 0;
    if (strcmp(command, "\\set") == 0) {
        c->count = p->Int[0];
        return 1; /* taken, no results */
    }
    if (strcmp(command, "\\add") == 0) {
        c->count = (int32_t)((uint32_t)c->count + (uint32_t)p->Int[0]); /* wraps, never overflows */
        memset(p, 0, sizeof *p);
        p->Int[0] = c->count;
        snprintf(p->Str[0], sizeof p->Str[0], "count %d", (int)c->count);
        return 2; /* results in the block */
    }
    if (strcmp(command, "\\name") == 0) {
        memcpy(c->name, p->Str[0], sizeof c->name);
        c->name[sizeof c->name - 1] = '\0';
        return 1;
    }
    if (strcmp(command, "\\hello") == 0) {
        memset(p, 0, sizeof *p);
        /* At most 255 bytes and the NUL: a long name is cut. */
        snprintf(p->Str[0], sizeof p->Str[0], "hello, %.240s", c->name);
        return 2;
    }
    if (strcmp(command, "\\move") == 0) {
        c->toX = p->Int[0];
        c->toY = p->Int[1];
        c->stepsLeft = p->Int[2] > 0 ? p->Int[2] : 1;
        return 1;
    }
    if (strcmp(command, "\\step") == 0) {
        ObjectTimeMove(object);
        memset(p, 0, sizeof *p);
        p->Int[0] = c->x;
        p->Int[1] = c->y;
        return 2;
    }
    if (strcmp(command, "\\echo") == 0) return 2; /* the block goes back as it came */
    return 0;
}
