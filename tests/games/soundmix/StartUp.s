// The player's music volume and a swap of two playing channels.
// music.ogg (a 330 Hz tone) loops on stream channel 0 in the music group
// for the first 1.5 s, at the volume config.txt gives the music group.
// Then channel 1 loops a loud 440 Hz tone and channel 3 a quiet one;
// after 1 s "swap" exchanges the two channels and channel 3, which now
// holds the loud tone, is silenced: the quiet tone plays on alone. An
// effect file that is not Ogg Vorbis is reported as such.
// tone.ogg, quiet.ogg, music.ogg: games/demo/tools/make_sounds.cpp
// --tone 440 0.5 1.0, --tone 440 0.125 2.0, --tone 330 0.4 2.0.
@@reset
\go,@@top
@@top
\gvar,str,one,three
\scp,snd[0]
\l,"music.ogg"
\p,1
\wait,1500
\scp,snd[0]
\i
\scp,snd[1]
\l,"tone.ogg"
\p,1
\scp,snd[3]
\l,"quiet.ogg"
\p,1
\wait,1000
\swap,snd[1],snd[3]
\scp,snd[3]
\v,0,0
\scp,snd[1]
\?l
\cal,one=ResultStr[0]
\scp,snd[3]
\?l
\cal,three=ResultStr[0]
\wait,1500
\scp,dsnd[2]
\l,"broken.ogg"
