// The pickers of the standard dialog object as a headless run answers them
// from its input's "text" lines: a colour, a pack file opened from the
// GameData folder (a missing name first, refused), a file to save under a
// name without extension (the default extension added), a font, and a
// colour picker cancelled by an "answer 0" once no text is left.
@@reset
\go,@@top
@@top
\gvar,dlgs,dl
\gvar,int,picked,colour,opened,saved,fonted,cancelled
\gvar,str,colourText,openedFile,savedFile,face,size,bold,italic,cancelledText
\scp,dl
\c,$102030
\cal,picked=ResultInt[0],colour=ResultInt[1],colourText=ResultStr[0]
\o,"","Open a pack","GameData","","Packs|*.pack|All files|*.*"
\cal,opened=ResultInt[0],openedFile=ResultStr[0]
\s,"","Save notes","","txt","Text|*.txt"
\cal,saved=ResultInt[0],savedFile=ResultStr[0]
\f,"Font","Use","Back","ＭＳ ゴシック",12,0,0
\cal,fonted=ResultInt[0],face=ResultStr[0],size=ResultStr[1],bold=ResultStr[2],italic=ResultStr[3]
\c,$abcdef
\cal,cancelled=ResultInt[0],cancelledText=ResultStr[0]
@@idle
\wait,1000
\jmp,@@idle
