; A freed block is no longer memory of the game: a load from it is a memory
; violation, which ends the game like a fatal error.
; expect: 26
; player: --headless --frames 5

global blk

process main()
    push blk
    push 4
    callb malloc
    assignpop
    pushg blk
    load
    pop
    pushg blk
    callbpop free
    pushg blk
    load
    pop
    push2 0, 0
    callbpop exit
    ret
end
