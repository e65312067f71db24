// An effect whose file carries a loop tag: two seconds, 200 Hz for the
// first and 300 Hz for the second, sent back from 0.5 s to the start once.
// Loaded whole, it plays the first half second, then the first 1.5 s of the
// file again to fill its two seconds: 200 Hz until 1.5 s, then 300 Hz.
@@reset
\go,@@top
@@top
\gvar,int,played
\scp,dsnd[0]
\l,"loop.ogg"
\p,0
\cal,played=1
\wait,5000
