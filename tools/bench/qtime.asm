; QTIME.COM - runs a program and times it in emulated time, for tools/bench-dos.
;
;   QTIME PROGRAM.EXE [ARGUMENTS]
;
; Reads the timer (PIT channel 0, set to mode 2 with the full 65536 count, so
; that a tick of the BIOS count is 65536 counts of 1.193182 MHz) around the
; program's run and around every key it reads, and writes QTIME.OUT:
;   S tttttttt         the program is started
;   A tttttttt         the program asks for a key (INT 16h AH=00h/10h)
;   G tttttttt         the key is given
;   E tttttttt         the program has ended
;   M tttttttt pppppppp  the largest memory the program held at a key read
;                      or right after it took or resized a block (INT 21h
;                      AH=48h/4Ah): all its blocks, bytes, and its PSP
;                      block then
;   K dddddddd         the deepest the program's stack went (bytes): the
;                      memory it is loaded into is filled with A5h first, and
;                      after it ended the top of its PSP block is searched
;                      for the deepest byte its stack changed (0: none found)
;   X nn               the program's exit code
; Times are in timer counts, hexadecimal, modulo 2^32.
;
; Keys come from QTIME.KEY (an ordinary key is its byte, an extended key 00h
; and its scan code) and are typed as a user would: a key is handed out when
; the program reads one (INT 16h AH=00h/10h). A program that only polls
; (AH=01h/11h), as a title screen does, sees the next key once it has polled
; for a second without one; polls while it works (a dump that checks for a
; key after each line) see none. When the keys run out, INT 16h goes to the
; BIOS.
        cpu     386
        org     100h

IDLE_COUNTS     equ     1193182         ; one second of timer counts
MAX_EVENTS      equ     400
KEY_ROOM        equ     1024
PATTERN         equ     0A5h
STACK_SCAN      equ     16384           ; the top bytes of the PSP block searched
UNUSED_RUN      equ     256             ; the tail as loaded may lie in the stack's lower part

start:
        mov     sp, stack_top
        ; Keep only this program's memory, so the program it runs gets the rest.
        mov     bx, (end_of_image - start + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h

        call    parse_command_line
        call    read_keys

        ; The first MCB, for the memory walk.
        mov     ah, 52h
        int     21h
        mov     ax, [es:bx-2]
        mov     [first_mcb], ax
        push    cs
        pop     es

        ; Timer channel 0: mode 2, count 65536 (the BIOS rate, readable count).
        cli
        mov     al, 34h
        out     43h, al
        xor     al, al
        out     40h, al
        out     40h, al
        sti

        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16+2], es
        push    cs
        pop     es
        mov     dx, int16_hook
        mov     ax, 2516h
        int     21h

        call    fill_free_memory
        ; From here on every block taken or resized is the program's.
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21+2], es
        push    cs
        pop     es
        mov     dx, int21_hook
        mov     ax, 2521h
        int     21h

        mov     al, 'S'
        call    record_now

        ; EXEC: the program with the rest of our command line as its tail.
        mov     word [exec_block], 0            ; our environment
        mov     word [exec_block+2], child_tail
        mov     [exec_block+4], cs
        mov     word [exec_block+6], 5Ch
        mov     [exec_block+8], cs
        mov     word [exec_block+10], 6Ch
        mov     [exec_block+12], cs
        mov     [saved_sp], sp
        mov     dx, child_name
        mov     bx, exec_block
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, ax
        mov     es, ax
        mov     byte [exit_code], 0FFh
        jc      .ended
        mov     ah, 4Dh
        int     21h
        mov     [exit_code], al
.ended:
        mov     al, 'E'
        call    record_now
        call    measure_stack

        push    ds
        lds     dx, [old21]
        mov     ax, 2521h
        int     21h
        pop     ds
        push    ds
        lds     dx, [old16]
        mov     ax, 2516h
        int     21h
        pop     ds
        ; The timer back to the BIOS's mode 3.
        cli
        mov     al, 36h
        out     43h, al
        xor     al, al
        out     40h, al
        out     40h, al
        sti

        call    write_results
        mov     ax, 4C00h
        int     21h

; --- Command line ---------------------------------------------------------

parse_command_line:
        mov     si, 81h
        xor     ch, ch
        mov     cl, [80h]
        mov     bx, si
        add     bx, cx                          ; end of the tail
.skip:
        cmp     si, bx
        jae     .name_done
        cmp     byte [si], ' '
        jne     .name
        inc     si
        jmp     .skip
.name:
        mov     di, child_name
.copy_name:
        cmp     si, bx
        jae     .name_done
        mov     al, [si]
        cmp     al, ' '
        je      .name_done
        mov     [di], al
        inc     di
        inc     si
        jmp     .copy_name
.name_done:
        mov     byte [di], 0
        ; The rest, from the space after the name, is the program's tail.
        mov     di, child_tail + 1
        xor     cx, cx
.copy_tail:
        cmp     si, bx
        jae     .tail_done
        mov     al, [si]
        mov     [di], al
        inc     di
        inc     si
        inc     cx
        jmp     .copy_tail
.tail_done:
        mov     byte [di], 0Dh
        mov     [child_tail], cl
        ret

read_keys:
        mov     dx, key_file
        mov     ax, 3D00h
        int     21h
        jc      .none
        mov     bx, ax
        mov     dx, keys
        mov     cx, KEY_ROOM
        mov     ah, 3Fh
        int     21h
        jc      .close
        mov     [key_count], ax
.close:
        mov     ah, 3Eh
        int     21h
.none:
        ret

; --- Time -----------------------------------------------------------------

; EAX = the time now in timer counts: the BIOS tick count (low word) above,
; the counts of the current tick below. A tick that has ended but whose
; interrupt is still pending is counted.
read_time:
        push    bx
        push    es
        pushf
        cli
        xor     al, al
        out     43h, al                         ; latch channel 0
        in      al, 40h
        mov     bl, al
        in      al, 40h
        mov     bh, al
        neg     bx                              ; counts elapsed in this tick
        push    word 0
        pop     es
        mov     ax, [es:46Ch]
        push    ax
        mov     al, 0Ah
        out     20h, al                         ; read the request register
        in      al, 20h
        test    al, 1
        pop     ax
        jz      .done
        cmp     bx, 8000h
        jae     .done
        inc     ax                              ; the tick ended just now
.done:
        shl     eax, 16
        mov     ax, bx
        popf
        pop     es
        pop     bx
        ret

; Records an event of kind AL with the time now.
record_now:
        push    eax
        push    ax
        call    read_time
        mov     ebx, eax
        pop     ax
        call    record
        pop     eax
        ret

; Records an event of kind AL at time EBX.
record:
        push    si
        mov     si, [event_count]
        cmp     si, MAX_EVENTS
        jae     .full
        inc     word [event_count]
        mov     [event_kind+si], al
        shl     si, 2
        mov     [event_time+si], ebx
.full:
        pop     si
        ret

; --- Memory ---------------------------------------------------------------

; Walks the MCB chain and keeps the largest total of the blocks the current
; program owns, with its PSP block at that moment.
note_memory:
        pushad
        push    es
        mov     ah, 51h                         ; not inside DOS: INT 16h was called
        int     21h
        mov     dx, bx                          ; the program's PSP
        mov     ax, [first_mcb]
        xor     esi, esi                        ; total bytes
        xor     edi, edi                        ; PSP block bytes
        mov     cx, 2000                        ; bound on the walk
.block:
        mov     es, ax
        mov     bl, [es:0]
        cmp     bl, 'M'
        je      .sound
        cmp     bl, 'Z'
        jne     .done
.sound:
        movzx   ebp, word [es:3]
        inc     ebp
        shl     ebp, 4
        cmp     [es:1], dx
        jne     .next
        add     esi, ebp
        mov     bx, ax
        inc     bx
        cmp     bx, dx
        jne     .next
        mov     edi, ebp
.next:
        cmp     byte [es:0], 'Z'
        je      .done
        add     ax, [es:3]
        jc      .done
        inc     ax
        jz      .done
        loop    .block
.done:
        cmp     esi, [max_total]
        jbe     .kept
        mov     [max_total], esi
        mov     [max_psp_block], edi
        mov     [max_psp], dx
.kept:
        pop     es
        popad
        ret

; Fills the largest free block with A5h and gives it back: the program is
; loaded there, and what its loader and its start-up do not write keeps it.
fill_free_memory:
        mov     bx, 0FFFFh
        mov     ah, 48h
        int     21h                             ; fails: BX = the largest
        mov     ah, 48h
        int     21h
        jc      .done
        push    es
        mov     si, ax                          ; the block
        mov     dx, ax                          ; the chunk's segment
        mov     bp, bx                          ; paragraphs
        mov     al, PATTERN
.chunk:
        or      bp, bp
        jz      .filled
        mov     es, dx
        xor     di, di
        mov     cx, 1000h                       ; 4 KB at a time
        cmp     bp, 100h
        jae     .whole
        mov     cx, bp
        shl     cx, 4
.whole:
        rep     stosb
        cmp     bp, 100h
        jb      .filled
        sub     bp, 100h
        add     dx, 100h
        jmp     .chunk
.filled:
        pop     es
        push    es
        mov     es, si
        mov     ah, 49h
        int     21h
        pop     es
.done:
        ret

; The stack depth from the top of the program's PSP block, where its stack
; is: downwards from the top, the first run of 1 KB still A5h is the stack
; never used (a local buffer a frame leaves partly unwritten is shorter),
; and its upper end the deepest point reached. (Upwards from below would
; meet the program's buffers of memory it has read, A5h bytes among them.)
measure_stack:
        mov     eax, [max_psp_block]
        or      eax, eax
        jz      .done
        movzx   ebx, word [max_psp]
        dec     ebx
        shl     ebx, 4
        add     ebx, eax                        ; linear end of the block
        mov     eax, ebx
        sub     eax, STACK_SCAN
        shr     eax, 4
        push    es
        mov     es, ax                          ; the scan's segment
        mov     di, STACK_SCAN
        xor     cx, cx                          ; the run of A5h bytes
.byte:
        or      di, di
        jz      .none
        dec     di
        cmp     byte [es:di], PATTERN
        je      .in_run
        xor     cx, cx
        jmp     .byte
.in_run:
        inc     cx
        cmp     cx, UNUSED_RUN
        jb      .byte
        add     di, UNUSED_RUN                  ; the run's upper end
        mov     eax, STACK_SCAN
        movzx   edi, di
        sub     eax, edi
        mov     [stack_depth], eax
.none:
        pop     es
.done:
        ret

; --- INT 21h --------------------------------------------------------------

; After a block is taken or resized (AH=48h, 4Ah) the program's blocks are
; totalled, so that memory held between two key reads is seen too. DOS's
; flags go back to the caller, interrupts on as the program had them (INT
; turned them off; the timer's ticks must not wait).
int21_hook:
        cmp     ah, 48h
        je      .watch
        cmp     ah, 4Ah
        je      .watch
        jmp     far [cs:old21]
.watch:
        sti
        pushf
        call    far [cs:old21]
        pushf
        push    ds
        push    cs
        pop     ds
        call    note_memory
        pop     ds
        popf
        retf    2

; --- INT 16h --------------------------------------------------------------

int16_hook:
        push    ds
        push    cs
        pop     ds
        cmp     word [key_count], 0
        je      .chain_pop
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        cmp     ah, 01h
        je      .poll
        cmp     ah, 11h
        je      .poll
.chain_pop:
        pop     ds
        jmp     far [cs:old16]

.poll:
        push    eax
        push    ebx
        call    read_time
        cmp     byte [polling], 0
        jne     .polled_before
        mov     byte [polling], 1
        mov     [poll_start], eax
.polled_before:
        sub     eax, [poll_start]
        cmp     eax, IDLE_COUNTS
        pop     ebx
        pop     eax
        jb      .no_key
        mov     byte [announced], 1
        call    next_key_ax
        pop     ds
        push    bp
        mov     bp, sp
        and     word [bp+6], ~40h              ; ZF clear: a key waits
        pop     bp
        iret
.no_key:
        pop     ds
        push    bp
        mov     bp, sp
        or      word [bp+6], 40h               ; ZF set: no key
        pop     bp
        iret

.read:
        push    eax
        push    ebx
        call    read_time
        cmp     byte [announced], 0
        je      .asked_now
        mov     eax, [poll_start]
.asked_now:
        mov     ebx, eax
        mov     al, 'A'
        call    record
        call    note_memory
        mov     byte [polling], 0
        mov     byte [announced], 0
        mov     al, 'G'
        call    record_now
        pop     ebx
        pop     eax
        call    next_key_ax
        ; Taken: the next key starts.
        push    si
        mov     si, [key_pos]
        cmp     byte [keys+si], 0
        jne     .one
        inc     si
.one:
        inc     si
        mov     [key_pos], si
        cmp     si, [key_count]
        jb      .more
        mov     word [key_count], 0            ; the keys have run out
.more:
        pop     si
        pop     ds
        iret

; AX = the next key as the BIOS gives it (scan code, character).
next_key_ax:
        push    si
        mov     si, [key_pos]
        xor     ax, ax
        mov     al, [keys+si]
        or      al, al
        jnz     .done
        mov     ah, [keys+si+1]
.done:
        pop     si
        ret

; --- Results --------------------------------------------------------------

write_results:
        mov     dx, out_file
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .fail
        mov     [out_handle], ax
        xor     si, si
.event:
        cmp     si, [event_count]
        jae     .events_done
        mov     di, line
        mov     al, [event_kind+si]
        stosb
        mov     al, ' '
        stosb
        mov     bx, si
        shl     bx, 2
        mov     eax, [event_time+bx]
        call    hex32
        call    put_line
        inc     si
        jmp     .event
.events_done:
        mov     di, line
        mov     ax, 'M '
        stosw
        mov     eax, [max_total]
        call    hex32
        mov     al, ' '
        stosb
        mov     eax, [max_psp_block]
        call    hex32
        call    put_line
        mov     di, line
        mov     ax, 'K '
        stosw
        mov     eax, [stack_depth]
        call    hex32
        call    put_line
        mov     di, line
        mov     ax, 'X '
        stosw
        mov     al, [exit_code]
        call    hex8
        call    put_line
        mov     bx, [out_handle]
        mov     ah, 3Eh
        int     21h
.fail:
        ret

; Writes line .. DI with CR LF to the results file.
put_line:
        mov     ax, 0A0Dh
        stosw
        mov     cx, di
        sub     cx, line
        mov     dx, line
        mov     bx, [out_handle]
        mov     ah, 40h
        int     21h
        ret

hex32:
        push    eax
        shr     eax, 16
        call    hex16
        pop     eax
hex16:
        push    ax
        mov     al, ah
        call    hex8
        pop     ax
hex8:
        push    ax
        shr     al, 4
        call    hex4
        pop     ax
hex4:
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .digit
        add     al, 7
.digit:
        stosb
        ret

; --- Data -----------------------------------------------------------------

key_file        db      'QTIME.KEY', 0
out_file        db      'QTIME.OUT', 0
        align   4
first_mcb       dw      0
old16           dd      0
old21           dd      0
saved_sp        dw      0
key_count       dw      0
key_pos         dw      0
event_count     dw      0
out_handle      dw      0
poll_start      dd      0
max_total       dd      0
max_psp_block   dd      0
stack_depth     dd      0
max_psp         dw      0
exit_code       db      0
polling         db      0
announced       db      0

exec_block      times 14 db 0
child_name      times 80 db 0
child_tail      times 130 db 0
line            times 40 db 0
keys            times KEY_ROOM + 2 db 0
event_kind      times MAX_EVENTS db 0
        align   4
event_time      times MAX_EVENTS dd 0
                times 512 db 0
stack_top:
end_of_image:
