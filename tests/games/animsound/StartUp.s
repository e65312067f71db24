// An animation that plays its own sound: anim\chime.b (built from
// anim/chime.txt by the test) starts a looping tone on a key at 500 ms and
// stops it on a key at 1500 ms, on the effect channel its image object
// names with "dc". Halfway, the script asks that channel what it holds.
@@reset
\go,@@top
@@top
\gvar,img,bell
\gvar,str,held
\gvar,int,state,channel
\scp,bell
\l,"anim\chime.b"
\dc,3
\?dc
\cal,channel=ResultInt[0]
\e
\wait,1000
\scp,dsnd[3]
\gf
\cal,held=ResultStr[0]
\gp
\cal,state=ResultInt[0]
\wait,2000
