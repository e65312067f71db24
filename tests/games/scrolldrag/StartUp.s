// A scroll bar follows a drag: a 200-pixel track (track.b, whose hit area
// covers it) at (20, 110) with a
// 20-pixel knob and the maximum 180, so that the value is the pointer's x
// less 30. The script waits for buttons one frame at a time (pointer moves
// reach the bar during a button wait) and records the value every frame.
@@reset
\go,@@top
@@top
\gvar,bar,sb
\gvar,int,ticks,value[40],changedInt
\gvar,str,changedBy,changedStr
\scp,sys
\lk,0
\scp,sb
\l,"knob.png","track.b",0
\p,20,110,5
\mv,180
// The bar's user values, answered with the change the bar reports.
\ui,11,22
\us,"k0"
\e
@@loop
\cal,ticks=ticks+1
\scp,sb
\?v
\cal,value[ticks]=ResultInt[0]
\scp,inp
\gsc
\if,ResultObj[0]!="" \cal,changedBy=ResultObj[0],changedInt=ResultInt[1],changedStr=ResultStr[0] \fi
\btn,100
\jmp,@@loop
