; KEYSNAP.COM FILE: a small resident for the end-to-end tests that look at
; the screen. A program driven by redirected standard input (PROG < KEYS.BIN)
; reads its keys one byte at a time with INT 21h AH=3Fh on handle 0. When
; the byte read is the marker FEh, KEYSNAP appends the text screen to FILE
; and reads again, so the program never sees the marker: a key script takes
; a picture of the screen wherever the program waits for its next key.
;
; FILE gets, for every marker: "<<<SCREEN n>>>", one line per row (the
; characters as they stand in video memory, code page 437, trailing blanks
; cut, NUL shown as a blank), "<<<END>>>"; every line ends with CR LF.
; The rows and columns are the BIOS's (0040:0084, 0040:004A), the text
; segment B000h in mode 7 and B800h otherwise.
;
; It writes nothing but FILE, hooks only INT 21h and stays resident with
; INT 21h AH=31h. Build: nasm -f bin -o KEYSNAP.COM keysnap.asm
        cpu     8086
        org     100h

start:  jmp     install

MARKER  equ     0FEh

old21   dd      0
saved_ax dw     0
count   dw      0
name    times 80 db 0
row     times 84 db 0

int21:  cmp     ah, 3Fh
        jne     .chain
        cmp     bx, 0
        jne     .chain
        cmp     cx, 1
        jne     .chain
        mov     [cs:saved_ax], ax
.read:  mov     ax, [cs:saved_ax]
        pushf
        call    far [cs:old21]
        pushf                           ; the flags of the read
        jc      .done
        cmp     ax, 1
        jne     .done
        push    bx
        mov     bx, dx
        cmp     byte [bx], MARKER
        pop     bx
        jne     .done
        popf
        call    snap
        jmp     .read
.done:  popf
        retf    2
.chain: jmp     far [cs:old21]

; Appends the screen to FILE. Every register is kept.
snap:   push    ax
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    ds
        push    es
        push    cs
        pop     ds
        mov     dx, name
        mov     ax, 3D01h               ; open for writing
        call    dos
        jnc     .open
        mov     ah, 3Ch                 ; or create it
        xor     cx, cx
        call    dos
        jc      .out
.open:  mov     bx, ax
        mov     ax, 4202h               ; to its end
        xor     cx, cx
        xor     dx, dx
        call    dos
        inc     word [count]
        mov     di, row
        mov     si, s_head
        call    copy
        mov     ax, [count]
        call    decimal
        mov     si, s_head_end
        call    copy
        call    write
        xor     ax, ax
        mov     es, ax
        mov     cx, [es:44Ah]           ; columns, 1 to 80
        cmp     cx, 80
        ja      .wide
        jcxz    .wide
        jmp     .cols
.wide:  mov     cx, 80
.cols:  mov     dl, [es:484h]           ; rows - 1, 0 before the EGA
        test    dl, dl
        jnz     .rows
        mov     dl, 24
.rows:  inc     dl
        mov     si, [es:44Eh]           ; the page's start
        mov     ax, 0B800h
        cmp     byte [es:449h], 7
        jne     .seg
        mov     ax, 0B000h
.seg:   mov     es, ax
.line:  push    si
        mov     di, row
        push    cx
.cell:  mov     al, [es:si]
        test    al, al
        jnz     .char
        mov     al, ' '
.char:  mov     [di], al
        inc     di
        add     si, 2
        loop    .cell
        pop     cx
.trim:  cmp     di, row
        je      .cut
        cmp     byte [di-1], ' '
        jne     .cut
        dec     di
        jmp     .trim
.cut:   call    write
        pop     si
        add     si, cx
        add     si, cx
        dec     dl
        jnz     .line
        mov     di, row
        mov     si, s_end
        call    copy
        call    write
        mov     ah, 3Eh
        call    dos
.out:   pop     es
        pop     ds
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret

; DOS through the vector KEYSNAP replaced.
dos:    pushf
        call    far [cs:old21]
        ret

; Copies the NUL-ended text at SI to DI.
copy:   lodsb
        test    al, al
        jz      .end
        mov     [di], al
        inc     di
        jmp     copy
.end:   ret

; AX in decimal at DI.
decimal: push   cx
        push    dx
        mov     cx, 10
        xor     dx, dx
        push    dx                      ; 0 ends the digits
.div:   xor     dx, dx
        div     cx
        add     dl, '0'
        push    dx
        test    ax, ax
        jnz     .div
.put:   pop     ax
        test    al, al
        jz      .done
        mov     [di], al
        inc     di
        jmp     .put
.done:  pop     dx
        pop     cx
        ret

; Writes row..DI and CR LF to the file BX.
write:  push    ax
        push    cx
        push    dx
        mov     word [di], 0A0Dh
        add     di, 2
        mov     cx, di
        mov     dx, row
        sub     cx, dx
        mov     ah, 40h
        call    dos
        pop     dx
        pop     cx
        pop     ax
        ret

s_head  db      '<<<SCREEN ', 0
s_head_end db   '>>>', 0
s_end   db      '<<<END>>>', 0

resident_end:

install:
        ; FILE from the command tail, blanks before it skipped
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        mov     di, name
.skip:  jcxz    .named
        cmp     byte [si], ' '
        ja      .take
        inc     si
        dec     cx
        jmp     .skip
.take:  cmp     byte [si], ' '
        jbe     .named
        cmp     di, name + 79
        jae     .named
        movsb
        dec     cx
        jnz     .take
.named: mov     byte [di], 0
        cmp     di, name
        jne     .hook
        mov     dx, s_usage
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h
.hook:  mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21+2], es
        mov     dx, int21
        mov     ax, 2521h
        int     21h
        ; free the environment, keep the program up to resident_end
        mov     es, [2Ch]
        mov     ah, 49h
        int     21h
        mov     dx, (resident_end - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

s_usage db      'usage: KEYSNAP FILE', 13, 10, '$'
