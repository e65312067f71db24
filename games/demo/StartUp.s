// The zel demo game.
//
// Start-up jumps to "@@reset" when the story (re)starts and to "@@top" when
// it begins. Each scene below is a label; the variable "scene" counts the
// scenes reached and "loops" the stories finished, so a play-through can be
// checked in the variable dump (zel --headless --dump-vars FILE).
//
// What it shows: a title screen of buttons; the player's name asked in a
// text-input dialog and used in the story; pictures as image objects ("img")
// that glide on different curves and fade; an animation; a motion movie (the
// rising moon at dusk); a message window
// with a name plate typing voiced lines with ruby, colour, waits and kinsoku
// wrapping; a choice of buttons that branches; cross-fades, a wipe through a
// rule picture, the scene camera and a colour fade through the screen-effect
// object ("eff"); looping music and a click effect; an opening video with
// its sound, played on the title with the V key. The player's keys and the
// right-click menu reach the backlog (with voice replay), save and load with
// thumbnails, quick save and quick load, auto and skip modes.
//
// The player's keys (system keys, "skey"):
//   left click, Enter     go on / press a button
//   right click           the menu (system\Menu\Layout.dat)
//   wheel up, L           the backlog (system\Log\Layout.dat)
//   F5, F9                quick save, quick load
//   A, S                  auto mode, skip mode (a click ends either)
//
// The system buttons on the message window ("sbtn", anim/sb_*.txt): auto,
// skip, log, save and menu, and "vol" and "voice", which open the
// configuration on its volume and its character-voice page. A system
// button's action is the word in its user text 0 ("us"); the engine locks
// and refreshes it every frame: it is greyed ("*Disable") while its action
// is locked or its mode cannot start (during the choice), and lit
// ("*OnCheck") while its mode runs. The text types at the player's
// message speed (no "[spd]" code), and auto mode gives each page the
// reading time of its characters ("ap").
//   arrow keys            move between buttons
@@reset
\go,@@top

// The lines of the story go through two subroutines: @@say puts the
// speaker's name on the plate, starts a new page (and its voice, when one is
// given), @@page waits until the page is typed and clicked, then hands it to
// the backlog.
@@say
\scp,who
\cc
\t,[s,28,28][c,$FFFFE0A0]
\o,ParamStr[0]
\scp,mes
\cc
\ac,ParamStr[0]
// Each speaker's voice plays on a stream channel of her own, which her
// picture's lip-sync loop follows: Aoi's on 13, anyone else's on 14.
\sc,14
\if,ParamStr[0]=="Aoi" \sc,13 \fi
\if,ParamCount>1 \wf,ParamStr[1],1 \fi
\ret
@@page
\msg
\clk
\scp,sy
\?p
\if,ResultInt[0]==2 \cal,autopages=autopages+1 \fi
\scp,mes
\lg
\ret

// The row of system buttons, from the right end of the window's top edge.
@@sysrow
\scp,sa
\l,"anim\sb_auto.b"
\us,"auto"
\p,730,526,1040,0
\scp,sk
\l,"anim\sb_skip.b"
\us,"skip"
\p,830,526,1040,0
\scp,sl
\l,"anim\sb_log.b"
\us,"log"
\p,930,526,1040,0
\scp,sv
\l,"anim\sb_save.b"
\us,"save"
\p,1030,526,1040,0
\scp,sm
\l,"anim\sb_menu.b"
\us,"menu"
\p,1130,526,1040,0
// Two more open the configuration on its volume and voice pages.
\scp,sc
\l,"anim\sb_vol.b"
\us,"configvolume"
\p,530,526,1040,0
\scp,sc2
\l,"anim\sb_voice.b"
\us,"configvoice"
\p,630,526,1040,0
\scp,sa,sk,sl,sv,sm,sc,sc2
\ss,0,0,96,32
\e
\ret
// The row hides and shows with the window.
@@rowoff
\scp,sa,sk,sl,sv,sm,sc,sc2
\in,0
\out,0
\ret
@@rowon
\scp,sa,sk,sl,sv,sm,sc,sc2
\in
\out
\ret

@@top
\gvar,eff,screen
\gvar,cam,camera
\gvar,img,bg,aoi,ren,star,frame,moon
\gvar,msg,mes,who
\gvar,rep,lines
\gvar,sys,sy
\gvar,skey,keys
\gvar,btn,go1,go2,go3,t1,t2,t3
\gvar,sbtn,sa,sk,sl,sv,sm,sc,sc2
\gvar,dlg,nm
\gvar,dlgs,ask
\gvar,int,choice,pick
\gvar,str,place,name
\gvar,int,scene,loops,autopages
\gvar,list,prefs
\gvar,msg,count
\gvar,int,plays
// The opening video's player ("show"): GameData\movie\opening.avi.
\gvar,show,film
\gvar,int,filmed
// The sample plug-in's object (DLL/counter.so, a "counter" class named in
// Game.dat) counts the title's showings; a player who does not allow plug-ins
// plays on without it.
\gvar,counter,visits
\gvar,str,machine,plugin
\scp,keys
\a,65537,click
\a,13,keyclick
\a,37,selectleft
\a,39,selectright
\a,65538,menu
\a,240,"log"
\a,76,"log"
\a,116,quicksave
\a,120,quickload
\a,65,auto
\a,83,skip
// Music on stream channel 0, looping: the file's "*looptime,0,2.0,12.0"
// comment sends it back from 12 s to 2 s, so the intro plays once. Channel
// 1 carries the click of the buttons.
\scp,snd[0]
\l,"sound\music.ogg"
\p,1
\scp,snd[1]
\l,"sound\click.ogg"
// The message window at the bottom of the screen: a translucent rectangle
// (an image object of its own), the name plate and the text area, on
// layers from 1000 up, which the camera does not move. Text
// lines of the script reach the window through the text-line prefix the
// "rep" object sets.
\scp,frame
\fr,0,0,1200,180,$C0101838
\p,40,520,1029,0
\scp,who
\p,40,520,1030,0
\ts,30,8,600,44
\scp,mes
\p,40,520,1030,0
\ts,30,40,1170,175
\ap,1
// The voices are levelled by the automatic gain control (to 200 / 255 of
// the full level), so a quiet line and a loud one sound alike.
\agc,200
\scp,lines
\et,{\scp,mes\t,}
// The play count and the player's last name and choice are kept in a
// name=value file beside the game: read when it is there, the count raised
// and written back at once (save\prefs.txt, "plays=", "name=", "place=").
\scp,misc
\gfe,"save\prefs.txt"
\scp,prefs
\if,ResultInt[0]==1 \l,"save\prefs.txt" \fi
\?v,"plays"
\cal,plays=ResultInt[0]+1
\v,"plays",plays
\stf,"save\prefs.txt"
// The count shows at the top left of the title.
\scp,count
\p,40,24,40,0
\ts,0,0,1000,72

// The title screen: no menu, backlog, saves or modes until a story runs.
@@title
\cal,scene=0
\scp,sa,sk,sl,sv,sm,sc,sc2
\i
\scp,sy
\lk,1746
\scp,screen
\c
\scp,bg
\l,"image\bg_title.png"
\p,0,0,0,0
\e
\scp,t1
\l,"image\title_new.png"
\ss,0,0,320,72
\p,480,380,40,0
\sp,160,36
\ui,1
\e
\scp,t2
\l,"image\title_load.png"
\ss,0,0,320,72
\p,480,470,40,0
\sp,160,36
\ui,2
\e
\scp,t3
\l,"image\title_quit.png"
\ss,0,0,320,72
\p,480,560,40,0
\sp,160,36
\ui,3
\e
\scp,count
\cc
\t,[s,24,24][c,$FFFFFFFF]遊んだ回数　Plays　
\o,plays
// Where the game runs, from the built-in system information, and what the
// plug-in counts (nothing when it is not allowed).
\scp,misc
\info,"OS,Name"
\cal,machine=ResultStr[0]
\cal,ResultStr[0]=""
\scp,visits
\add,1
\cal,plugin=ResultStr[0]
\if,plugin=="" \cal,plugin="プラグインなし　no plug-in" \fi
\scp,count
\t,[n][s,18,18]
\o,machine
\t,　／　
\o,plugin
\scp,screen
\fdi,0,600
\wait,700
// The wait ends every frame, so the C key can copy the game's first line
// to the clipboard while the title waits for a button.
@@titlewait
\btn,1
\cal,pick=ResultBtnInt[0]
\scp,inp
\k,67
\if,ResultInt[0]==1 \jmp,@@titlecopy \fi
\k,86
\if,ResultInt[0]==1 \jmp,@@opening \fi
\if,pick==0 \jmp,@@titlewait \fi
\scp,snd[1]
\p,0
// Load opens the load screen over the title (a cancel comes back here);
// Quit asks first.
\if,pick==2 \jmp,@@titleload \fi
\if,pick==3 \jmp,@@titlequit \fi
\if,pick!=1 \jmp,@@titlewait \fi
\jmp,@@name
// The opening video: the V key on the title plays it over the whole screen
// (a 320 x 180 dawn with a chord, stretched with the game), the music
// turned down meanwhile; a click or Esc ends it early. "filmed" counts the
// showings that reached the end.
@@opening
\scp,snd[0]
\v,40,300
\scp,film
\l,"opening.avi"
\pp,0,0
\ss,1280,720
\p
@@openingwait
\wait,50
\scp,inp
\k,65537
\if,ResultInt[0]==1 \jmp,@@openingend \fi
\k,27
\if,ResultInt[0]==1 \jmp,@@openingend \fi
\scp,film
\?p
\if,ResultInt[0]==1 \jmp,@@openingwait \fi
\cal,filmed=filmed+1
@@openingend
\scp,film
\i
\scp,snd[0]
\v,255,300
\jmp,@@titlewait
@@titlecopy
\scp,clip
\ct,"丘の上の約束　A promise on the hill"
\jmp,@@titlewait
@@titleload
\scp,sy
\l
\jmp,@@titlewait
@@titlequit
\scp,sy
\e
\jmp,@@titlewait

// The player's name, typed in a dialog (an input method works there); an
// empty answer or a cancel keeps "Sora".
@@name
\cal,scene=1
\scp,t1,t2,t3
\i
\scp,nm
\c,"名前　Name"
\p,"あなたの名前は？　What is your name?"
\l,12
\e
\cal,name=ResultStr[0]
\if,ResultInt[0]==0 \cal,name="" \fi
\len,name
\if,ResultInt[0]==0 \cal,name="Sora" \fi
\scp,count
\cc
\scp,prefs
\v,"name",name
\stf,"save\prefs.txt"
\scp,sy
\lk,0
\sub,@@sysrow

// Scene 2: morning. Freeze the screen, put the day behind it, and
// cross-fade from the frozen picture to the new scene over one second. A
// picture loaded with \l stays hidden until \e shows it.
@@morning
\cal,scene=2
// The save texts name the scene: the save screen's slots and the quick
// saves show where the player was ("%%%name0" in the slot template).
\scp,sy
\n,"朝の丘　Morning on the hill"
\scp,screen
\c
\scp,bg
\l,"image\bg_day.png"
\p,0,0,0,0
\e
\scp,screen
\fdi,0,1000
\wait,1200

// Scene 3: Aoi walks in from the left, easing out, and fades in on the
// way; Ren comes from the right on a Hermite curve; a star twinkles over
// them and chimes as it appears, an ABMP animation (anim/sparkle.txt,
// built with zelanim) that plays its own sound on its object's effect
// channel ("dc"). Aoi is an animation too (anim/aoi.txt): her mouth moves
// while the voice of her picture's stream channel ("sc", 13) is loud.
@@arrive
\cal,scene=3
\scp,sy
\n,"丘の上で　Up on the hill"
\scp,aoi
\l,"anim\aoi.b"
\sc,13
\p,-240,250,10,0
\a,0,0
\e
\mm,3
\p,300,250,10,1200
\a,255,800
\scp,ren
\l,"image\chara_ren.png"
\p,1280,250,11,0
\e
\mm,5
\p,740,250,11,1200
\scp,star
\l,"anim\sparkle.b"
\dc,0
\p,1100,40,20,0
\e
\wait,1400

// Scene 4: they talk. Voiced lines with ruby over the kanji words, a colour
// change, a wait code, and a sentence long enough to wrap by the kinsoku
// rules (no line begins with 。 or 、); the player's name in a line.
@@talk
\cal,scene=4
\scp,frame,who,mes
\e
\sub,@@say,,"Aoi","voice\aoi01.ogg"
[p,0,16][rs,14,14][rp,0,-16]「[rb,今日,きょう]は[c,$FFFFD040]いい天気[c]だね。」[w,600]空の[rb,青,あお]さが、丘の上のずっと向こうまで、どこまでも続いているみたい。
\sub,@@page
\sub,@@say,,"Ren","voice\ren01.ogg"
「うん。どこまでも青い空だ。」　"Blue as far as you can see."
\sub,@@page
\sub,@@say,,"Aoi"
\scp,mes
\t,「はじめまして、
\o,name
\t,さん！　一緒に行こう。」[n]
\o,name
\t,! Nice to meet you. Come along with us.
\sub,@@page

// Scene 5: a choice. Three buttons (image objects that are also message
// windows) wait for a click, a key or the pad; each carries its number as
// user value 0 and its navigation point at its centre.
@@choice
\cal,scene=5
\scp,sy
\n,"どこへ行こう　Where to go"
\sub,@@say,,"Aoi"
どこへ行こうか？　Where shall we go?
\msg
\scp,go1
\l,"image\btn_hill.png"
\ss,0,0,200,90
\p,250,360,40,0
\sp,100,45
\ui,1
\e
\scp,go2
\l,"image\btn_river.png"
\ss,0,0,200,90
\p,540,360,40,0
\sp,100,45
\ui,2
\e
\scp,go3
\l,"image\btn_town.png"
\ss,0,0,200,90
\p,830,360,40,0
\sp,100,45
\ui,3
\e
\btn,0
\cal,choice=ResultBtnInt[0]
\if,choice<1 \cal,choice=1 \fi
\scp,snd[1]
\p,0
\scp,go1,go2,go3
\i
\scp,mes
\lg
\sub,@@say,,"Ren"
\if,choice==1 \cal,place="hills"
丘の上へ行こう！　To the hills!
\fi
\if,choice==2 \cal,place="river"
川のほとりへ。　Down to the river.
\fi
\if,choice==3 \cal,place="town"
町へ出かけよう。　Off to town.
\fi
\sub,@@page
\scp,prefs
\v,"place",place
\stf,"save\prefs.txt"
\if,choice==1 \jmp,@@hills \fi
\if,choice==2 \jmp,@@river \fi
\jmp,@@town

// Scene 5b: the afternoon at the place they chose.
@@hills
\sub,@@say,,"Aoi"
「ほら、風が気持ちいいでしょう？」　Feel the wind up here!
\sub,@@page
\sub,@@say,,"Ren"
「町がおもちゃみたいに小さく見える。」　The town looks like a toy.
\sub,@@page
\sub,@@say,,"Aoi"
\scp,mes
\t,「
\o,name
\t,さんの家はどのあたり？」　Where is your house?
\sub,@@page
\jmp,@@homeward
@@river
\sub,@@say,,"Ren"
「水がきれいだね。魚が見えるよ。」　The water is so clear. I see fish.
\sub,@@page
\sub,@@say,,"Aoi"
「冷たい！　でも気持ちいい。」　Cold! But it feels nice.
\sub,@@page
\sub,@@say,,"Aoi"
\scp,mes
\t,「
\o,name
\t,さんも足をつけてみて。」　Try it too!
\sub,@@page
\jmp,@@homeward
@@town
\sub,@@say,,"Aoi"
「パン屋さんのいい匂いがする！」　I can smell the bakery!
\sub,@@page
\sub,@@say,,"Ren"
「焼きたてを三つください。」　Three fresh ones, please.
\sub,@@page
\sub,@@say,,"Aoi"
\scp,mes
\t,「はい、これは
\o,name
\t,さんの分。」　Here, this one is yours.
\sub,@@page
@@homeward
\sub,@@say,,"Ren"
「日が傾いてきた。そろそろ帰ろうか。」　The sun is low. Time to go home.
\sub,@@page
\scp,frame,who,mes
\d
\sub,@@rowoff

// Scene 6: dusk. The new background wipes in through a rule picture while
// the camera drifts to the right; the picture is 40 pixels wider than the
// screen and starts 40 pixels to the left, so the drift never uncovers an
// edge.
@@dusk
\cal,scene=6
\scp,sy
\n,"夕暮れ　Dusk"
// The music's bass dips under the evening: the equalizer's eight points
// over the bands, low to high, reached in two seconds (nine values: the
// eight-point curve alone). Night brings it back.
\scp,snd[0]
\eq,90,160,255,255,255,255,255,255,2000
// The morning blurs and loses its colour as it goes: its picture's effect
// text ("flt") is set just before the screen is frozen, so the wipe carries
// the blurred, greyed morning away. The text is cleared again before the
// dusk picture loads into the same object (a load keeps the texts).
\scp,bg
\flt,0,"blur,12\chroma,-70"
\scp,screen
\c
\scp,bg
\flt,0,""
\l,"image\bg_dusk.png"
\p,-40,0,0,0
\e
// The moon rises over the dusk: a motion movie (anim/moon.m, twelve frames
// of anim/moon.frames built by zelanim movie, 2.4 s) that the image object
// plays once from its first frame and holds on its last.
\scp,moon
\l,"anim\moon.m"
\p,200,40,5,0
\e
\scp,screen
\fdi,1,1500,"image\rule_sweep.png"
\scp,camera
\mm,4
\p,-40,0,1500
\wait,1700
\scp,frame,who,mes
\e
\sub,@@rowon
\sub,@@say,,"Aoi","voice\aoi02.ogg"
[p,0,16][rs,14,14][rp,0,-16]「また[rb,明日,あした]も、一緒に来ようね。」　Let's come back tomorrow.
\sub,@@page
\sub,@@say,,"Ren"
「うん。また明日。」　Yes. See you tomorrow.
\sub,@@page
\scp,frame,who,mes
\d
\sub,@@rowoff

// Scene 7: the two fade away and the camera comes back.
@@farewell
\cal,scene=7
\scp,aoi,ren,star,moon
\a,0,800
\scp,camera
\p,0,0,800
\wait,1000

// Scene 8: night falls (a colour fade to black), and the title comes back.
@@night
\cal,scene=8
\scp,sy
\n,"夜　Night"
\scp,snd[0]
\eq,255,255,255,255,255,255,255,255,1000
\scp,screen
\fdo,2,1000,$FF000000,0
\wait,1200
\scp,aoi,ren,star,moon,bg
\i
\scp,screen
\i
\cal,loops=loops+1
// The player chooses: the title again, or leave (the engine asks once more).
\scp,ask
\d2,"もう一度タイトルから遊びますか？　Back to the title?","","はい(Y)","いいえ(N)"
\if,ResultInt[0]==0 \scp,sy \e \fi
\go,@@title
