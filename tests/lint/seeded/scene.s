@@greeting
\ret
