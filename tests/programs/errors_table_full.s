; The ignored-error table holds 127 numbers; the 128th is runtime error 168,
; which ends the game with exit code 26. A number given twice counts once.
; expect: 26
; player: --headless --frames 5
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
    push2 0, 1                  ; not reached
    callbpop exit
    ret
end
