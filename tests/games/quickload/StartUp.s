// The quick-load list: the script quick-saves at stage 1 and counts, in the
// system store (which no load changes), how often it came past that point;
// at stage 2 it opens the load screen. A click on the screen's "quickload"
// button offers the list of the three quick-save slots with the layout's
// captions, and the headless run's answer (the first quick save) goes back
// to stage 1, past the quick save once more.
@@reset
\go,@@top
@@top
\gvar,sys,sy
\gvar,int,stage
\svar,int,passes
\scp,sy
\lk,0
\cal,stage=1
\qs
\cal,passes=passes+1
\if,passes>1 \jmp,@@idle \fi
\wait,200
\cal,stage=2
\l
@@idle
\wait,100
\jmp,@@idle
