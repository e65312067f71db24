// One line typed at once into a message window at the default 32 x 32
// characters: the player's text scale makes the characters, and the pen's
// advance, that much larger in the same text area. The dump holds where the
// pen stands after the line and after a new line.
@@reset
\go,@@top
@@top
\gvar,msg,mes
\gvar,int,penX,penY,lineY
\scp,mes
\ts,0,0,320,240
\e
\t,[spd,0]あいう
\wait,100
\?tp
\cal,penX=ResultInt[0],penY=ResultInt[1]
\t,[n]
\wait,100
\?tp
\cal,lineY=ResultInt[1]
\wait,100000
