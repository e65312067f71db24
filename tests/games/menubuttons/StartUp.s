// The system menu's buttons as the layout's animations draw them: the view
// and load locks are set, the right button opens the menu and S the save
// screen. The menu has a "cancel" entry that glows under the pointer and
// shows its click with the click sound, a locked
// "view" entry (its animation has a locked look), a locked "load" entry that
// is a plain picture (no locked look: it shows as it is) and a "value:flag"
// entry whose click checks it. The save screen's
// two empty slots show their numbers in the green of their text's colour code.
@@reset
\go,@@top
@@top
\gvar,sys,sy
\gvar,skey,keys
\gvar,eff,scr
\gvar,int,flag,frame
\scp,keys
\a,65538,menu
\a,83,save
\scp,sy
\lk,36
\scp,scr
\bg,$FF336699
@@loop
\clk,1
\cal,frame=frame+1
\jmp,@@loop
