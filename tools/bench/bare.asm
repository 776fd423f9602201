; BARE.COM - the least a memory report must do, as the yardstick of
; tools/bench-dos: walks the MCB chain, reads the first megabyte once with
; 32-bit reads, and looks for an option ROM signature (55h AAh) every 2 KB
; from C000h to EFFFh. Exit code: the number of ROMs found.
        cpu     386
        org     100h

start:
        ; The MCB chain, from the first block to the 'Z' block (bounded).
        mov     ah, 52h
        int     21h
        mov     ax, [es:bx-2]
        mov     cx, 2000
.block:
        mov     es, ax
        mov     bl, [es:0]
        cmp     bl, 'M'
        je      .next
        cmp     bl, 'Z'
        jne     .chain_done
.next:
        cmp     bl, 'Z'
        je      .chain_done
        add     ax, [es:3]
        jc      .chain_done
        inc     ax
        loop    .block
.chain_done:

        ; The first megabyte, 64 KB at a time, a doubleword per read.
        xor     edx, edx
        xor     bx, bx
.segment:
        mov     ds, bx
        xor     si, si
        mov     cx, 4000h
.read:
        add     edx, [si]
        add     si, 4
        loop    .read
        add     bx, 1000h
        jnz     .segment

        ; Option ROM signatures every 2 KB from C000h to EFFFh.
        xor     dl, dl
        mov     ax, 0C000h
.rom:
        mov     ds, ax
        cmp     word [0], 0AA55h
        jne     .no_rom
        inc     dl
.no_rom:
        add     ax, 80h
        cmp     ax, 0F000h
        jb      .rom

        mov     al, dl
        mov     ah, 4Ch
        int     21h
