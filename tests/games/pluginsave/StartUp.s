// A plug-in object in a saved game: the save keeps nothing of it, so after
// loading, the object is made afresh by its plug-in (its count starts at 0
// again) and takes commands as before.
@@reset
\go,@@top
@@top
\svar,int,loaded,beforesave,afterload
\gvar,counter,c
\scp,c
\set,5
\add,1
\cal,beforesave=ResultInt[0]
\time,100
\scp,dat
\s,"slot.svd"
\time,100
\if,loaded==1
  \scp,c
  \add,1
  \cal,afterload=ResultInt[0]
  \time,99999999
\fi
\cal,loaded=1
\scp,dat
\l,"slot.svd"
\time,99999999
