; WELCOME.COM, the sample drive's DOS program, assembled into desk/ by the build with nasm.
; It greets in text mode, draws bands of colour in the 320x200 mode with 256 colours, waits
; for a key (at most ten seconds, so that a run without a keyboard ends too) and ends with
; status 0.
        bits 16
        org 100h

TICKS_PER_SECOND equ 18                 ; the BIOS clock's rate, rounded down
BIOS_TICKS       equ 6Ch                ; offset of the tick count in segment 40h

start:
        mov ax, 0003h                   ; text mode 80x25
        int 10h
        mov dx, greeting
        mov ah, 09h
        int 21h
        mov cx, 3 * TICKS_PER_SECOND
        call wait_for_key

        mov ax, 0013h                   ; 320x200, 256 colours
        int 10h
        push word 0A000h
        pop es
        xor di, di
        xor dx, dx                      ; row
.row:
        xor bx, bx                      ; column
.pixel:
        mov ax, bx                      ; colour 32 + ((column + row) / 4) mod 72: the hues
        add ax, dx                      ; of the standard palette, in diagonal bands
        shr ax, 2
        push dx
        xor dx, dx
        mov si, 72
        div si
        mov al, dl
        pop dx
        add al, 32
        stosb
        inc bx
        cmp bx, 320
        jb .pixel
        inc dx
        cmp dx, 200
        jb .row

        mov si, caption                 ; the caption in white through the BIOS
.caption:
        lodsb
        test al, al
        jz .drawn
        mov ah, 0Eh
        mov bx, 000Fh
        int 10h
        jmp .caption
.drawn:
        mov cx, 10 * TICKS_PER_SECOND
        call wait_for_key

        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h

; Returns after a key (which it takes) or after CX clock ticks, whichever comes first.
wait_for_key:
        push es
        mov ax, 40h
        mov es, ax
        mov bx, [es:BIOS_TICKS]
.poll:
        mov ah, 01h
        int 16h
        jnz .key
        sti
        hlt                             ; sleep until the next tick or key
        mov ax, [es:BIOS_TICKS]
        sub ax, bx
        cmp ax, cx
        jb .poll
        jmp .done
.key:
        mov ah, 00h
        int 16h
.done:
        pop es
        ret

greeting db 'Welcome to the sample drive!', 13, 10
         db 'This is WELCOME.COM, a DOS program of the desk, running in a PC emulator.', 13, 10
         db 'A picture follows; any key ends it.', 13, 10, '$'
caption  db ' Colours of the PC: press a key', 0
