// The game pad as its settings file has it: each frame ends in a click
// wait of 1 ms; the pointer is read after it, and the clicks that ended a
// wait are counted. The pointer at frames 9 and 13 lands in globals.
@@reset
\go,@@top
@@top
\gvar,inp,ip
\gvar,int,frame,clicks,x9,y9,x13,y13
\gvar,skey,keys
\scp,keys
\a,65537,click
\a,13,keyclick
\cal,frame=1
@@loop
\clk,1
\cal,frame=frame+1
\if,ResultClkInt>0 \cal,clicks=clicks+1 \fi
\scp,ip
\mp
\if,frame==9 \cal,x9=ResultInt[0],y9=ResultInt[1] \fi
\if,frame==13 \cal,x13=ResultInt[0],y13=ResultInt[1] \fi
\jmp,@@loop
