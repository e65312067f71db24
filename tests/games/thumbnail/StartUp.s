// The save thumbnail is the screen reduced by box averages: a screen of
// one-pixel white and black columns saves a grey thumbnail (a nearest-pixel
// stretch would keep only white or only black columns). The thumbnail is
// then shown through the "$$$saveimage" picture of the save.
@@reset
\go,@@top
@@top
\gvar,img,st,th
\scp,st
\l,"stripes.png"
\p,0,0,5,0
\e
\wait,300
\scp,dat
\s,"thumb.svd"
\scp,st
\d
\scp,th
\l,"$$$saveimage,thumb.svd.bmp"
\p,0,0,5,0
\e
\wait,99999999
