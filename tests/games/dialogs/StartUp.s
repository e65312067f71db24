// The standard dialog object's words as a headless run answers them: the
// three-way question (yes by default), the plain text input (the run types
// its "text" line), the text viewer over a list object's lines (read from an
// animation's memo) and a one-button message that answers 1.
@@reset
\go,@@top
@@top
\gvar,dlgs,dl
\gvar,list,ls
\gvar,img,im
\gvar,int,three,typed,viewed,said
\gvar,str,text
\scp,im
\l,"notes.b"
\mem,ls
\scp,dl
\d3,"Save before leaving?","","Yes(Y)","No(N)","Cancel(C)"
\cal,three=ResultInt[0]
\t,"Hello","Name","Your name","OK","Cancel"
\cal,typed=ResultInt[0],text=ResultStr[0]
\sl,ls,"Notes","","Copy","OK","Cancel"
\cal,viewed=ResultInt[0]
\d,"Done","","OK"
\cal,said=ResultInt[0]
@@idle
\wait,1000
\jmp,@@idle
