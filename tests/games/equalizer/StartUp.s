// The equalizer on the music: music.ogg holds two tones, 344.5 Hz and
// 6890 Hz, and loops on stream channel 0. After 1.5 s "eq" lays the curve
// 255, 0, 0, 0 over the bands at once: the low bands stay, the high ones go
// to nothing, so the high tone leaves the music and the low one stays. The
// end-to-end test measures both tones in the recording before and after.
// music.ogg: games/demo/tools/make_sounds.cpp --tones 344.5 6890 0.8 4.0.
@@reset
\go,@@top
@@top
\gvar,int,shaped
\scp,snd[0]
\l,"music.ogg"
\p,1
\wait,1500
\scp,snd[0]
\eq,255,0,0,0,0
\cal,shaped=1
\wait,5000
