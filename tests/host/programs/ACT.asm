; A DOS program that does what the file C:\ACT.DAT says, for the tests of
; what a program of the desk can reach. ACT.DAT holds records, each an operation letter and
; its fields, every field ending in a zero byte:
;   X path tail   runs the program `path` with the command tail `tail` (DOS exec)
;   W name text   creates the file `name` and writes `text` into it
;   M name        makes the folder `name`
;   R name        marks the file `name` read-only
;   L             loops for ever
; The program ends with the number of operations that failed as its status.
        org 100h
        mov sp, stack_top
        mov bx, 1000h / 16      ; keep 4 KiB, so that exec has memory
        mov ah, 4ah
        int 21h
        mov ax, 3d00h           ; open ACT.DAT
        mov dx, act_name
        int 21h
        jc done
        mov bx, ax
        mov ah, 3fh
        mov cx, buffer_size - 1
        mov dx, buffer
        int 21h
        jc done
        mov si, buffer
        add ax, si
        mov [buffer_end], ax
        mov ah, 3eh
        int 21h
next:
        cmp si, [buffer_end]
        jae done
        lodsb
        cmp al, 'X'
        je op_exec
        cmp al, 'W'
        je op_write
        cmp al, 'M'
        je op_mkdir
        cmp al, 'R'
        je op_readonly
        cmp al, 'L'
        je op_loop
        jmp done
op_loop:
        jmp op_loop
op_exec:
        mov [path], si
        call skip_field
        mov di, tail + 1        ; copy the tail, counted and ended with CR
        xor cx, cx
.copy:  lodsb
        or al, al
        jz .copied
        stosb
        inc cx
        jmp .copy
.copied:
        mov al, 13
        stosb
        mov [tail], cl
        mov [block + 4], cs
        mov [block + 8], cs
        mov [block + 12], cs
        push si
        mov dx, [path]
        mov bx, block
        mov ax, 4b00h
        int 21h
        pop si
        mov sp, stack_top
        jmp check
op_write:
        mov dx, si
        call skip_field
        mov ah, 3ch
        xor cx, cx
        int 21h
        jc failed_skip
        mov bx, ax
        mov dx, si
        call skip_field
        mov cx, si
        sub cx, dx
        dec cx
        mov ah, 40h
        int 21h
        pushf
        mov ah, 3eh
        int 21h
        popf
        jmp check
failed_skip:
        call skip_field
        jmp failed
op_mkdir:
        mov dx, si
        call skip_field
        mov ah, 39h
        int 21h
        jmp check
op_readonly:
        mov dx, si
        call skip_field
        mov ax, 4301h
        mov cx, 1
        int 21h
check:
        jnc next
failed:
        inc byte [failures]
        jmp next
done:
        mov ah, 4ch
        mov al, [failures]
        int 21h

skip_field:                     ; si past the next zero byte
        push ax
.loop:  lodsb
        or al, al
        jnz .loop
        pop ax
        ret

act_name   db 'C:\ACT.DAT', 0
failures   db 0
path       dw 0
buffer_end dw 0
block      dw 0, tail, 0, fcb, 0, fcb, 0
fcb        times 16 db 0
tail       times 130 db 0
buffer_size equ 1024
buffer     times buffer_size db 0
           times 256 db 0
stack_top:
