// A script whose loop doubles a text twenty times (64 MiB by the end): the
// variable refuses a text past its cap (1 MiB) with an error naming the
// command's place and keeps what it had; the script stops there, as on any
// failed calculation, instead of growing the text frame after frame.
@@reset
\go,@@top
@@top
\gvar,str,s
\gvar,int,n,after
\cal,s="0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
\for,n,1,20
\cal,s=s+s
\next
\cal,after=1
\wait,200
