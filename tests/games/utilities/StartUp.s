// The clipboard, two yes/no questions, the text dialog and the utility words
// as a headless run answers them: a Shift-JIS text goes on the run's
// clipboard and comes back, a list's lines go on it joined and come back
// split into another list, the run's input answers the first question no
// and the dialog host the second yes, the text dialog refuses a typed name
// over its four bytes and one with a brace and takes the third, the colour
// picker and the file dialog (which a headless run does not have) cancel,
// and the utility words work on texts, file names and the game's own folder.
@@reset
\go,@@top
@@top
\gvar,clip,cb
\gvar,dlgs,dl
\gvar,dlg,nm
\gvar,misc,mi
\gvar,list,ls,back
\gvar,str,pictext,pasted,joined,line0,line1,crc,coded,decoded,name,folder,fext,changed,sjisname,sjisfolder,ident,cwd,info,colourtext,chosenfile,typedname
\gvar,int,pickind,stillpic,textkind,kind,emptykind,answer,lines,exists,missing,copied,pack0,pack9,boot,answer2,named,picked,colour,chosen
\scp,cb
\gt
\cal,emptykind=ResultInt[0]
\ct,"表示ソフトの説明"
\gt
\cal,kind=ResultInt[0]
\pt
\cal,pasted=ResultStr[0]
\scp,ls
\a,"北の丘"
\a,"south river"
\scp,cb
\cl,ls
\pt
\cal,joined=ResultStr[0]
\pl,back
\scp,back
\?c
\cal,lines=ResultInt[0]
\?s,0
\cal,line0=ResultStr[0]
\?s,1
\cal,line1=ResultStr[0]
// A picture on the clipboard in place of the text (a file that is not
// there leaves it), and a text in place of the picture again.
\scp,cb
\cb,"pic.png"
\gt
\cal,pickind=ResultInt[0]
\pt
\cal,pictext=ResultStr[0]
\cb,"nosuch.png"
\gt
\cal,stillpic=ResultInt[0]
\ct,"again"
\gt
\cal,textkind=ResultInt[0]
\scp,dl
\d2,"Keep the copied text?","","Yes(Y)","No(N)"
\cal,answer=ResultInt[0]
\d2,"Paste it somewhere?","","Yes(Y)","No(N)"
\cal,answer2=ResultInt[0]
\scp,nm
\c,"Name"
\p,"Four bytes at most"
\l,4
\e
\cal,named=ResultInt[0],typedname=ResultStr[0]
\scp,dl
\c,$ff8000
\cal,picked=ResultInt[0],colour=ResultInt[1],colourtext=ResultStr[0]
\o,"save.txt","","","txt","Text|*.txt"
\cal,chosen=ResultInt[0],chosenfile=ResultStr[0]
\scp,mi
\crc,"abc"
\cal,crc=ResultStr[0]
\code,"abc",0
\cal,coded=ResultStr[0]
\code,coded,1
\cal,decoded=ResultStr[0]
\efn,"dir.d\file"
\cal,name=ResultStr[0]
\exp,"dir.d\file"
\cal,folder=ResultStr[0]
\efe,"dir.d\file"
\cal,fext=ResultStr[0]
\cfe,"notes\readme.txt",".bak"
\cal,changed=ResultStr[0]
\efn,"表\ソ.txt"
\cal,sjisname=ResultStr[0]
\exp,"表\ソ.txt"
\cal,sjisfolder=ResultStr[0]
\id
\cal,ident=ResultStr[0]
\tgt
\cal,boot=ResultInt[0]
\gcd
\cal,cwd=ResultStr[0]
\gfe,"GameData\data0.pack"
\cal,exists=ResultInt[0]
\gfe,"GameData\nothing.pack"
\cal,missing=ResultInt[0]
\ptof,"StartUp.s","copy.s"
\gfe,"copy.s"
\cal,copied=ResultInt[0]
\exct,"copy.s",""
\exct,"..\elsewhere.txt",""
\glpk,0
\cal,pack0=ResultInt[0]
\glpk,9
\cal,pack9=ResultInt[0]
\info,"MEM,TotalMemory"
\cal,info=ResultStr[0]
@@idle
\wait,1000
\jmp,@@idle
