// A loop that counts its rounds and sets "value"; the hot-reload test
// changes the 1 below while the game runs.
@@reset
\go,@@top
@@top
\gvar,int,rounds,value
@@loop
\cal,rounds=rounds+1
\cal,value=1
\wait,100
\jmp,@@loop
