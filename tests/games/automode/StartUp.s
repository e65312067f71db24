// Auto mode reads the text: a window that counts for it ("ap") adds the
// reading time of every character it types to the auto-play delay, and a
// click wait waits that out before auto mode clicks it. A short page and a
// long one are each typed and clicked by auto mode; "shortWait" and
// "longWait" are the milliseconds from the end of the typing to the click,
// "shortDelay" and "longDelay" the auto-play delay when the typing ended.
// Then a one-line window types twelve characters: the page is full after
// eight and auto mode turns it once the eight characters' reading time and
// the page's (AutoPlayClickTime) have passed; "pageWait" is the time from
// the first character to the last.
// The clock is an image gliding linearly from x 0 to 10240 in 10240 ms.
@@reset
\go,@@top
@@top
\gvar,sys,sy
\gvar,img,clock
\gvar,msg,mes
\gvar,int,t0,shortWait,longWait,shortDelay,longDelay,mode,pageWait
\scp,clock
\mm,1
\p,0,0,0,0
\p,10240,0,0,10240
\scp,sy
\lk,0
\p,2
\scp,mes
\ts,0,0,320,200
\ap,1
\e
\t,ああ
\msg
\scp,sy
\?ap
\cal,shortDelay=ResultInt[0]
\scp,clock
\?p,0,0
\cal,t0=ResultInt[0]
\clk
\scp,clock
\?p,0,0
\cal,shortWait=ResultInt[0]-t0
\scp,mes
\cc
\t,あいうえおかきくけこさしすせそたちつてと
\msg
\scp,sy
\?ap
\cal,longDelay=ResultInt[0]
\scp,clock
\?p,0,0
\cal,t0=ResultInt[0]
\clk
\scp,clock
\?p,0,0
\cal,longWait=ResultInt[0]-t0
\scp,sy
\?p
\cal,mode=ResultInt[0]
\scp,mes
\ts,0,0,320,40
\scp,clock
\?p,0,0
\cal,t0=ResultInt[0]
\scp,mes
\t,あいうえおかきくけこさし
\msg
\scp,clock
\?p,0,0
\cal,pageWait=ResultInt[0]-t0
