// The script's wait-cursor layer ("csr") and notice layer ("scsr") go into
// a save and come back with it. The cursor is a red square at (40, 50)
// played at 50 % speed with the effect text "blur,2" on its picture 0, the
// notice a blue square at (200, 60). After the save both layers are cleared,
// and the load brings them back; the system variable "loaded" tells the
// loaded game to stay still. "psAfterLoad" is the cursor's "?ps" right after
// its "l" (a load plays at normal speed), "fltAfter" its effect text of
// picture 0 after the load; the cursor's memo lines go into a list object.
@@reset
\go,@@top
@@top
\svar,int,loaded
\gvar,list,memo
\gvar,int,psAfterLoad,cleared
\gvar,str,fltAfter
\if,loaded==0
  \scp,csr
  \ps,50
  \l,"anim\cursor.b"
  \?ps
  \cal,psAfterLoad=ResultInt[0]
  \ps,50
  \flt,0,"blur,2"
  \mem,memo
  \p,40,50,0,0
  \e
  \scp,scsr
  \l,"anim\notice.b"
  \p,200,60,0,0
  \e
  \wait,200
  \scp,dat
  \s,"slot.svd"
  \if,loaded==1
    \scp,csr
    \?flt,0
    \cal,fltAfter=ResultStr[0]
    \time,99999999
  \fi
  \scp,csr,scsr
  \i
  \cal,cleared=1
  \wait,1000
  \cal,loaded=1
  \scp,dat
  \l,"slot.svd"
\fi
\time,99999999
