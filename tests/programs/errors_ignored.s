; With error 168 itself ignored, a full table no longer ends the game;
; the ignore_error call still answers 0.
; expect: 0
; player: --headless --frames 5
global n

process main()
    push 168
    callbpop ignore_error
fill:
    pushg n
    push 1000
    add
    callbpop ignore_error
    push n
    preinc
    push 200
    lt
    jfalse done
    jmp fill
done:
    push 3000
    callb ignore_error
    push 0
    ne
    jfalse ok
    push2 0, 1
    callbpop exit
ok:
    push2 0, 0
    callbpop exit
    ret
end
