; A character device driver of a chosen size for the upper memory plan's
; tests. Built with nasm -f bin -DKEEP=bytes -DFILE=bytes -DNAME='...': its
; initialisation keeps KEEP bytes (from its header on) and its file is FILE
; bytes long. Every request but initialisation is answered "done".
        cpu     8086
        org     0
%ifndef KEEP
%define KEEP 1024
%endif
%ifndef FILE
%define FILE 2048
%endif
%ifndef NAME
%define NAME 'PDRV$   '
%endif
header: dd      -1
        dw      8000h                   ; a character device
        dw      strategy
        dw      interrupt
        db      NAME
request dd      0
strategy:
        mov     [cs:request], bx
        mov     [cs:request + 2], es
        retf
interrupt:
        push    ds
        push    bx
        lds     bx, [cs:request]
        cmp     byte [bx + 2], 0
        jne     .done
        mov     word [bx + 0Eh], KEEP
        mov     [bx + 10h], cs
.done:  mov     word [bx + 3], 0100h    ; done
        pop     bx
        pop     ds
        retf
        times   FILE - ($ - $$) db 0
