; Palette and fades seen from the game (the player's tests take shots of it
; and read its palette): colour 1 becomes pure red, find_color finds it, and
; Space starts a fade that removes green in one frame. Exits 0 at frame 9.
; expect: 0
; player: --headless --frames 40

.include "check.inc"
global n

process main()
    push4 1, 63, 0, 0
    callb set_color
    push2 1, 1
    call check
    pop
    push3 63, 0, 0
    callb find_color        ; the lowest index wins a tie
    push2 1, 2
    call check
    pop
    push 2
    callb set_mode          ; an argument that is no size leaves the mode alone
    push2 0, 3
    call check
    pop
loop:
    push n
    preinc
    pop
    push 57
    callb key
    jfalse no_space
    push4 100, 0, 100, 64
    callbpop fade
    pushg fading
    push2 1, 4
    call check
    pop
no_space:
    pushg n
    push 9
    eq
    jfalse go_on
    push2 0, 0
    callbpop exit
go_on:
    frame
    jmp loop
end
