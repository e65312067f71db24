// Settings that name plug-ins outside the game's DLL folder: neither is
// loaded, each is reported, and the game starts.
@@reset
\go,@@top
@@top
\gvar,int,started
\cal,started=1
\wait,500
