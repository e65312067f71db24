// The player's message settings reach the script's windows: the window
// below types at the configured MessageSpeed (the text sets no speed), is
// hidden until its text comes (a window shows itself when text is added),
// and the frame image, whose layer is named "*message", is faded by the
// configured MessageAlpha. The test writes GameData/System/config.txt
// before each run. "typing" counts the frames (20 ms each) the window
// spent typing; "shownBefore" and "shownAfter" are its "?e" before and after
// the text.
@@reset
\go,@@top
@@top
\gvar,img,frame
\gvar,msg,mes
\gvar,int,typing,shownBefore,shownAfter
\scp,frame
\l,"anim\window.b"
\p,200,180,0,0
\e
\scp,mes
\ts,10,10,310,110
\?e
\cal,shownBefore=ResultInt[0]
\t,あいうえおかきく
\?e
\cal,shownAfter=ResultInt[0]
@@poll
\?mc
\if,ResultInt[0]==0 \jmp,@@done \fi
\cal,typing=typing+1
\wait,10
\jmp,@@poll
@@done
