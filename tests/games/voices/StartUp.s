// Voices of two speakers and a face that moves its mouth while a voice
// plays. system\voice\voicedata.dat makes Aoi actor 0 and Ren actor 1, so
// the player's ActorMute[0] and ActorVolume[1] (config.txt) reach them.
// The face (anim\mouth.b, built from anim/mouth.txt by the test) follows
// the voice of its stream channel, which is the message window's (both keep
// the default channel): while Aoi speaks its mouth layer loops through its
// first keys ("moved" counts the frames it is seen there); when she is
// silent it rests on its last two keys ("rested"). Aoi speaks at 0.5 s,
// Ren at 3.0 s; the recording hears each about 0.6 s later, for 1 s.
@@reset
\go,@@top
@@top
\gvar,img,face
\gvar,msg,mes
\gvar,int,i,moved,rested,skipping
\scp,face
\l,"anim\mouth.b"
\e
\wait,500
\scp,mes
\ac,"Aoi"
\wf,"tone.ogg"
\for,i=0,i<15,i=i+1
\scp,face
\?lsk,0
\if,ResultInt[0]<160 \cal,moved=moved+1 \fi
\wait,100
\next
\wait,500
\for,i=0,i<5,i=i+1
\scp,face
\?lsk,0
\if,ResultInt[0]>=160 \cal,rested=rested+1 \fi
\wait,100
\next
\scp,mes
\ac,"Ren"
\wf,"tone.ogg"
\wait,2000
// Ren once more from 0.6 s into his voice (the window's voice start, "sk"):
// heard from about 5.9 s for 0.4 s.
\scp,mes
\sk,600
\wf,"tone.ogg"
\wait,1500
// Skip mode from 7.0 s: the next voice does not start.
\scp,sys
\lk,0
\p,3
\wait,100
\skp
\cal,skipping=ResultInt[0]
\scp,mes
\sk,0
\wf,"tone.ogg"
\wait,1500
