// A message window with a navigation point ("sp") is a target of the keys
// and the pad: the right arrow moves the pointer from (20, 120) to the
// window's point (200, 120), over the red button (which has no point of its
// own), and Enter clicks there, ending the button wait with that button.
// Without the window's point nothing is to the right: the pointer stays and
// the click hits nothing. "hit" is the button's user number 0 (7), or 0.
@@reset
\go,@@top
@@top
\gvar,skey,keys
\gvar,msg,mes
\gvar,btn,target
\gvar,int,hit
\scp,keys
\a,65537,click
\a,13,click
\a,39,selectright
\scp,sys
\lk,0
\scp,mes
\ts,0,0,100,40
\p,150,100,5,0
\sp,50,20
\e
\scp,target
\l,"red.png"
\ss,0,0,80,40
\p,160,100,6,0
\ui,7
\e
\btn,2000
\cal,hit=ResultBtnInt[0]
