; set_mode: a size from the mode list and any width * 1000 + height; the
; palette fades in again after each change. The player's tests take shots of
; it to see the new sizes. Exits 0 at frame 13.
; expect: 0
; player: --headless --frames 40

.include "check.inc"
global n

process main()
    push 320240             ; from the mode list
    callb set_mode
    push2 0, 1
    call check
    pop
    pushg fading            ; black at once, fading in
    push2 1, 2
    call check
    pop
loop:
    push n
    preinc
    pop
    pushg n
    push 4
    eq
    jfalse not4
    push 640480             ; not in the list: width * 1000 + height
    callbpop set_mode
not4:
    pushg n
    push 13                 ; frame 12's palette step found the fade over
    eq
    jfalse go_on
    pushg fading
    push2 0, 3
    call check
    pop
    push2 0, 0
    callbpop exit
go_on:
    frame
    jmp loop
end
