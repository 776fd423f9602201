; A resident program of a chosen size for the upper memory plan's tests.
; Built with nasm -f bin -DKEEP=paragraphs -DFILE=bytes: it stays resident
; with KEEP paragraphs (its PSP included) and its file is FILE bytes long,
; so that the memory it needs while it loads (the whole file after its PSP)
; and the memory it keeps can be chosen apart. It hooks nothing and keeps
; its environment, as most resident programs do.
        cpu     8086
        org     100h
%ifndef KEEP
%define KEEP 40h
%endif
%ifndef FILE
%define FILE 1024
%endif
start:  mov     dx, KEEP
        mov     ax, 3100h
        int     21h
        times   FILE - ($ - $$) db 0
