// The configuration dialog in a game: music.ogg (a 330 Hz tone) loops in
// the music group, and the script reads the text speed and the music volume
// back every 100 ms; metRen reveals Ren on the voice page (his picture,
// system/voice/ren.png, is red on its left half). The right button opens
// the system menu, whose one entry opens the configuration; the input
// lowers the music on the volume page, raises the text speed on the message
// page and keeps both with "設定". music.ogg:
// games/demo/tools/make_sounds.cpp --tone 330 0.4 2.0.
@@reset
\go,@@top
@@top
\gvar,sys,sy
\gvar,skey,keys
\gvar,eff,scr
\gvar,cfg,c
\gvar,int,speed,music,frames,metRen
\cal,metRen=1
\scp,keys
\a,65538,menu
\scp,sy
\lk,0
\scp,scr
\bg,$FF336699
\scp,snd[0]
\l,"music.ogg"
\p,1
@@loop
\scp,c
\?ms
\cal,speed=ResultInt[0]
\?vb
\cal,music=ResultInt[0]
\cal,frames=frames+1
\wait,100
\jmp,@@loop
