// A voice of a window without a speaker's name (narration): clearing the
// window fades it out over half a second, as it does a named speaker's.
// The voice starts at 0 s and would be heard for about 1.1 s; the window
// is cleared at 0.3 s.
@@reset
\go,@@top
@@top
\gvar,msg,mes
\scp,mes
\ts,10,10,266,80
\wf,"tone.ogg"
\wait,300
\scp,mes
\cc
\wait,3000
