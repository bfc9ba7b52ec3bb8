; A crowd: 10,000 processes, each the 32x32 graphic of sprites.fpg shown at
; a quarter of its size (8x8 on screen), a third of them turning as well,
; all moving on a 640x480 screen; 100 frames, then exit(0, frames). The
; scheduler's choice of turns and the per-process costs dominate here.
.maxprocs 10100

global f                          ; the collection
global i                          ; processes started
global n                          ; frames shown
local dx
local kind

process main()
    push 640480
    callbpop set_mode
    push f
    push "sprites.fpg"
    callb load_fpg
    assignpop
start:
    pushg i
    push 10000
    lt
    jfalse run
    pushg i                       ; mover(x, y, dx, kind) = (i * 37 % 640, i * 53 % 480, i % 5 - 2, i % 3)
    mulk 37
    push 640
    mod
    pushg i
    mulk 53
    push 480
    mod
    pushg i
    push 5
    mod
    subk 2
    pushg i
    push 3
    mod
    call mover
    pop
    push i
    postinc
    pop
    jmp start
run:
    frame
    push n
    preinc
    push 100
    lt
    jfalse finish
    jmp run
finish:
    push 0
    pushg n
    callbpop exit
    frame
    jmp finish
end

; kind 2 turns.
process mover(x, y, dx, kind)
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 1
    assignpop
    pushladdr size
    push 25
    assignpop
move:
    pushladdr x                   ; x = (x + dx + 640) % 640
    pushl x
    pushl dx
    add
    addk 640
    push 640
    mod
    assignpop
    pushl kind
    push 2
    eq
    jfalse moved
    pushladdr angle
    pushl angle
    addk 3000
    assignpop
moved:
    frame
    jmp move
end
