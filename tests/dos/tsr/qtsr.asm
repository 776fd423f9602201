; QTSR.COM: a small resident for the end-to-end tests of machine snapshots.
; It hooks INT 60h and INT 2Fh (answering the installation check of
; multiplex id C7h with AL=FFh), links a character device "QTSR$" into the
; device chain right after NUL, and stays resident with INT 21h AH=31h.
; Build: nasm -f bin -o QTSR.COM qtsr.asm
        org     100h

start:  jmp     install

old2f   dd      0
old60   dd      0

; The device header: next, attributes (character device), strategy and
; interrupt routine offsets, the name.
device: dd      0FFFFFFFFh
        dw      8000h
        dw      dev_rts
        dw      dev_rts
        db      'QTSR$   '
dev_rts: retf

int60:  iret

int2f:  cmp     ah, 0C7h
        jne     .chain
        cmp     al, 0
        jne     .chain
        mov     al, 0FFh
        iret
.chain: jmp     far [cs:old2f]

resident_end:

install:
        ; the old vectors
        mov     ax, 352Fh
        int     21h
        mov     [old2f], bx
        mov     [old2f+2], es
        mov     ax, 3560h
        int     21h
        mov     [old60], bx
        mov     [old60+2], es
        mov     dx, int2f
        mov     ax, 252Fh
        int     21h
        mov     dx, int60
        mov     ax, 2560h
        int     21h
        ; NUL's header is in the list of lists at 22h (DOS 3.1 and later)
        mov     ah, 52h
        int     21h
        add     bx, 22h
        mov     ax, [es:bx]             ; NUL's next
        mov     [device], ax
        mov     ax, [es:bx+2]
        mov     [device+2], ax
        mov     word [es:bx], device
        mov     [es:bx+2], cs
        ; free the environment, keep the program up to resident_end
        mov     es, [2Ch]
        mov     ah, 49h
        int     21h
        mov     dx, (resident_end - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
