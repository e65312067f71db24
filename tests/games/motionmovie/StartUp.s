// Motion movies: anim\film.m (eight frames of 64 x 48, 800 ms, made by the
// test with zelanim movie) plays in an image object and holds its last
// frame; then the screen wipes in through anim\wipe.b, an animation whose
// one picture is the same movie, stretched over the screen.
@@reset
\go,@@top
@@top
\gvar,img,film
\gvar,eff,scr
\gvar,int,step
\scp,film
\l,"anim\film.m"
\p,40,40,10,0
\e
\wait,1500
\cal,step=1
\scp,scr
\c
\fdi,1,800,"anim\wipe.b"
\wait,1500
\cal,step=2
