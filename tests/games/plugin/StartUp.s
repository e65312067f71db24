// Objects of the sample plug-in's class: commands with and without results,
// a timed move, the argument block sent back as it came (a text of 300 bytes
// arrives cut to 255 on a character boundary), a plug-in class word that
// takes the place of a built-in one, and at the end a word the class does
// not know.
@@reset
\go,@@top
@@top
\gvar,counter,c
\gvar,list,l
\gvar,int,added,kept,px,py,e0,e1,e2,e7,listadd
\gvar,str,addtext,hello,s0,s1,s2,s7,cut254,cut255
\scp,c
\set,5
\add,3
\cal,added=ResultInt[0]
\cal,addtext=ResultStr[0]
\set,1
\cal,kept=ResultInt[0]
\name,"Aoi"
\hello
\cal,hello=ResultStr[0]
\move,100,40,4
\step
\step
\cal,px=ResultInt[0]
\cal,py=ResultInt[1]
\echo,0,1,"two",,,,,7
\cal,e0=ResultInt[0]
\cal,e1=ResultInt[1]
\cal,e2=ResultInt[2]
\cal,e7=ResultInt[7]
\cal,s0=ResultStr[0]
\cal,s1=ResultStr[1]
\cal,s2=ResultStr[2]
\cal,s7=ResultStr[7]
\echo,"ああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああ"
\cal,cut254=ResultStr[0]
\echo,"aああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああ"
\cal,cut255=ResultStr[0]
\scp,l
\add,2
\cal,listadd=ResultInt[0]
\scp,c
\bogus,1
\wait,500
