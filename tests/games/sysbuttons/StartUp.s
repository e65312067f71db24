// System buttons ("sbtn") take their action word from user text 0. The red
// button is "auto" (a toggle: it asks for auto mode and shows checked while
// the mode runs; a second click ends the mode), the blue one "exit" (a
// request: the engine asks, and a headless run's dialog says yes, so the
// game ends). From tick 30 to 40 auto mode and exit are locked, which
// disables both buttons (64 and 1024: a picture without a "*Disable" label hides). Each
// frame the loop records the play mode, whether the auto button is checked
// and whether each button is shown. The scene-return and volume-page
// buttons are not refreshed: they stay shown though no scene can be returned
// to and the configuration (8) is locked with the rest.
@@reset
\go,@@top
@@top
\gvar,skey,keys
\gvar,sbtn,bauto,bexit,bscene,bvolume
\gvar,int,ticks,mode[80],checked[80],autoShown[80],exitShown[80],sceneShown[80],volumeShown[80]
\scp,keys
\a,65537,click
\scp,sys
\lk,0
\scp,bauto
\l,"red.png"
\ss,0,0,80,40
\p,20,100,5,0
\us,"auto"
\e
\scp,bexit
\l,"blue.png"
\ss,0,0,80,40
\p,220,100,5,0
\us,"exit"
\e
\scp,bscene
\l,"red.png"
\ss,0,0,80,40
\p,20,300,5,0
\us,"scenereturn"
\e
\scp,bvolume
\l,"blue.png"
\ss,0,0,80,40
\p,220,300,5,0
\us,"configvolume"
\e
@@loop
\cal,ticks=ticks+1
\scp,sys
\if,ticks==30 \lk,1096 \fi
\if,ticks==40 \lk,0 \fi
\?p
\cal,mode[ticks]=ResultInt[0]
\scp,bauto
\?ck
\cal,checked[ticks]=ResultInt[0]
\?e
\cal,autoShown[ticks]=ResultInt[0]
\scp,bexit
\?e
\cal,exitShown[ticks]=ResultInt[0]
\scp,bscene
\?e
\cal,sceneShown[ticks]=ResultInt[0]
\scp,bvolume
\?e
\cal,volumeShown[ticks]=ResultInt[0]
\wait,10
\jmp,@@loop
