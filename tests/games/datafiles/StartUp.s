// The data kinds end to end: a list of settings written as a name=value file
// (the second "volume" replaces the first, an empty value removes "plays"),
// read back through a file object and a second list; a list sorted without
// regard to case; a table of maths answers, the hazards among them.
@@reset
\go,@@top
@@top
\svar,int,loaded
\gvar,list,opts,back,words,viapath,nums
\gvar,file,f,g
\gvar,math,m
\gvar,int,vol,lines,backcount,missing,idxb,swappedvol,viapathcount,replk,restoredvol
\gvar,int,fbig,fhex,listbig,loadint,mrnd3
\gvar,str,loadstr
\gvar,int,mpow,msqrt,mmin,mmax,mrnd0,mrndneg,mabs,msqr,msqrtneg,mpowbig,msin,mcos,mtan,matan,matan0
\gvar,str,name,fname,sorted,backtext,swapped
\scp,opts
\v,"name","Alice"
\v,"volume","80"
\v,"plays","3"
\v,"volume","90"
\v,"plays",""
\stf,"save/opts.txt"
\scp,f
\l,"save\\opts.txt"
\g,"volume"
\cal,vol=ResultInt[0]
\g,"name"
\cal,name=ResultStr[0]
\c
\cal,lines=ResultInt[0]
\?l
\cal,fname=ResultStr[0]
\scp,back
\l,"save/opts.txt"
\?c
\cal,backcount=ResultInt[0]
\txt,";"
\cal,backtext=ResultStr[0]
\scp,words
\ad,",","pear,Apple,banana,apple",0,0
\sort
\txt,","
\cal,sorted=ResultStr[0]
\idx,"BANANA"
\cal,idxb=ResultInt[0]
// Two file objects trade what they loaded.
\stf,"save/words.txt"
// A folder name whose second byte is 0x5C (表) is no separator.
\stf,"save\表\list.txt"
\scp,g
\l,"save/words.txt"
\swap,f,g
\scp,f
\gl,0
\cal,swapped=ResultStr[0]
\scp,g
\g,"volume"
\cal,swappedvol=ResultInt[0]
// A search path finds the file by its bare name; the rep object's switch.
\scp,path
\a,"SAVE"
\a,"save"
\scp,viapath
\l,"words.txt"
\?c
\cal,viapathcount=ResultInt[0]
\scp,path
\i
\scp,rep
\lk,1
\?lk
\cal,replk=ResultInt[0]
\lk,0
\scp,m
\pow,2,10
\cal,mpow=ResultInt[0]
\sqrt,10
\cal,msqrt=ResultInt[0]
\min,5,3,9
\cal,mmin=ResultInt[0]
\max,5,3,9
\cal,mmax=ResultInt[0]
\rnd,0
\cal,mrnd0=ResultInt[0]
\rnd,-5
\cal,mrndneg=ResultInt[0]
// Every draw moves the table on, 0 and -5 too: this is its third entry.
\rnd,1000
\cal,mrnd3=ResultInt[0]
\abs,$80000000
\cal,mabs=ResultInt[0]
\sqr,65536
\cal,msqr=ResultInt[0]
\sqrt,-4
\cal,msqrtneg=ResultInt[0]
\pow,10,20
\cal,mpowbig=ResultInt[0]
\sin,1571
\cal,msin=ResultInt[0]
\cos,0
\cal,mcos=ResultInt[0]
\tan,785
\cal,mtan=ResultInt[0]
\atan,0,1000
\cal,matan=ResultInt[0]
\atan,0,0
\cal,matan0=ResultInt[0]
// A saved game keeps a file object's file (g holds the name=value file
// since the swap): cleared after the save, it is
// back after the load ("loaded" is a system variable, outside the save).
// A result the save holds; the load's answer clears it.
\cal,ResultStr[1]="from the save"
\scp,dat
\s,"slot.svd"
\time,100
\if,loaded==1 \jmp,@@afterload \fi
\scp,g
\i
\cal,loaded=1
\scp,dat
\l,"slot.svd"
\time,99999999
@@afterload
\cal,loadint=ResultInt[0],loadstr=ResultStr[1]
\scp,g
\g,"volume"
\cal,restoredvol=ResultInt[0]
// A file's value reads as an ordinary integer (out of range: 0); a list's
// line as the low 32 bits of its 64-bit reading.
\scp,nums
\v,"big","3000000000"
\v,"hex","$FFFF0000"
\stf,"save/nums.txt"
\?v,"big"
\cal,listbig=ResultInt[0]
\scp,f
\l,"save/nums.txt"
\g,"big"
\cal,fbig=ResultInt[0]
\g,"hex"
\cal,fhex=ResultInt[0]
// A file that is not there is an error; the lines loaded before stay.
\scp,f
\l,"nothing.txt"
\g,"volume"
\cal,missing=ResultInt[0]
\wait,500
