; The bundled demo: two dozen balls drifting across a 320x200 field, each
; wrapping at the edges. Runs until the window is closed.
.maxprocs 64

global i = 0                      ; balls started so far
local dx = 1
local dy = 1

process main()
spawn:
    pushg i                       ; while i < 24: ball(13 * i, 8 * i, i % 5 - 2, i % 3 + 1)
    push 24
    lt
    jfalse idle
    pushg i
    mulk 13
    pushg i
    mulk 8
    pushg i
    push 5
    mod
    subk 2
    pushg i
    push 3
    mod
    addk 1
    call ball
    pop
    push i
    postinc
    pop
    jmp spawn
idle:
    frame
    jmp idle
end

; A ball: its parameters go straight into its locals.
process ball(x, y, dx, dy)
move:
    pushladdr x
    pushl x
    pushl dx
    add
    push 320
    call wrap
    assignpop
    pushladdr y
    pushl y
    pushl dy
    add
    push 200
    call wrap
    assignpop
    frame
    jmp move
end

; wrap(v, n): v brought back into 0..n-1 (v is at most one step outside).
local wv
local wn
function wrap(wv, wn)
    pushl wv
    push 0
    lt
    jfalse not_left
    pushl wv
    pushl wn
    add
    retval
not_left:
    pushl wv
    pushl wn
    ge
    jfalse inside
    pushl wv
    pushl wn
    sub
    retval
inside:
    pushl wv
    retval
end
