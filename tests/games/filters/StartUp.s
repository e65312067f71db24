// Picture effects through "flt": one image object's picture gets a gamma,
// a blur and a colour filter, another's is zoomed, greyed and mirrored. The
// end-to-end test runs the same filters on pic.png itself and compares the
// screenshots with what they give. The game then saves, clears the effect
// texts and loads the save: the pictures come back filtered. The system
// variable "loaded" lives outside the save, so the loaded game stays still.
@@reset
\go,@@top
@@top
\svar,int,loaded
\gvar,img,a,b
\gvar,str,fa,fb
\scp,a
\l,"pic.png"
\p,10,10,5,0
\e
\scp,b
\l,"pic.png"
\p,70,10,5,0
\e
\wait,500
\scp,a
\flt,0,"GAMMA,200\blur,4\color,$80FF0000,0"
\?flt,0
\cal,fa=ResultStr[0]
\scp,b
\flt,0,"zoom,24,16,150\chroma,-100\mirror,1"
\?flt,0
\cal,fb=ResultStr[0]
\wait,1000
\scp,dat
\s,"fx.svd"
\if,loaded==1
  \wait,99999999
\fi
\scp,a,b
\flt,0,""
\wait,1000
\cal,loaded=1
\scp,dat
\l,"fx.svd"
\wait,99999999
