; Family links are game-writable locals: a link pointing outside the process
; table is never followed when a new child is linked in.
; expect: 0
; player: --headless --frames 5

process main()
    pushladdr son               ; son = a word far outside memory
    push 0x7ffffff1
    assignpop
    clone cloned
    frame
    push2 0, 0
    callbpop exit
    ret
cloned:
    frame
    ret
end
