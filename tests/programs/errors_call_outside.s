; A call whose entry address wraps just below zero ends the game as a memory
; violation instead of running code from outside memory.
; expect: 26
; player: --headless --frames 5

process main()
    call -1
    push2 0, 0
    callbpop exit
    ret
end
