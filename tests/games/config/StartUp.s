// The player's settings changed by the script: the text speed, the music
// volume (300 is taken as 255, then 128), the voice mute and the font of slot
// 1, through the configuration object; the values read back, and the save
// texts of the system object with their codes left out. config.txt written
// at exit holds the new settings.
@@reset
\go,@@top
@@top
\gvar,cfg,c
\gvar,sys,s
\gvar,int,speed,music,defmusic,mute,loud
\gvar,str,font,title,text0
\scp,c
\ms,77
\vb,300
\?vb
\cal,loud=ResultInt[0]
\vb,128
\vvm,1
\fn2,1,"IPAMincho"
\?ms
\cal,speed=ResultInt[0]
\?vb
\cal,music=ResultInt[0]
\dvb
\cal,defmusic=ResultInt[0]
\?vvm
\cal,mute=ResultInt[0]
\?fn
\cal,font=ResultStr[1]
\scp,s
\n,"[c,$FFFF0000]Chapter 1[c]: the hill"
\?n
\cal,text0=ResultStr[0]
\tc,"Config test"
\?tc
\cal,title=ResultStr[0]
\wait,500
