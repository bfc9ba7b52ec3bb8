; With header flag 0x200 no runtime error ends the game: the 128th number
; is error 168, ignored, and the game goes on to its own exit.
; expect: 0
; player: --headless --frames 5
.flags 0x200
global n

process main()
    push 5                      ; the same number twice: one entry
    callbpop ignore_error
    push 5
    callbpop ignore_error
fill:                           ; 1000..1125: 126 more, 127 in all
    pushg n
    push 1000
    add
    callbpop ignore_error
    push n
    preinc
    push 126
    lt
    jfalse full
    jmp fill
full:
    push 2000                   ; still room? this must fail with 168
    callbpop ignore_error
    push2 0, 0                  ; reached: the error was ignored
    callbpop exit
    ret
end
