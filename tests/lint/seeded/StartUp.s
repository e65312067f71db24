// A game with five seeded errors, one of each kind "zel --lint" finds; the
// comment above each says what is wrong. Everything else is clean.
@@reset
\go,@@top
@@top
\gvar,str,name
\gvar,msg,mes
\scp,mes
// 1. syntax: the quote after "name=" is never closed (line 10, column 17).
「ようこそ」\cal,name="Sora
// 2. an unknown command word (line 12, column 8).
	\if,1 \shwo \fi
// 3. a label that does not exist (line 14, column 1).
\sub,@@greting
\sub,@@greeting,"scene.s"
// 4. a file that does not exist (line 17, column 1).
\go,@@top,"scenes.s"
@@loop
// 5. an \if without its \fi before the next label (line 20, column 1).
\if,name=="Sora"
\wait,100
@@end
\wait,1000
