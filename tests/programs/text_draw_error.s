; delete_draw of an even handle is a runtime error that ends the game when it
; is not ignored.
; expect: 26
; player: --headless --frames 5

process main()
    push 2
    callbpop delete_draw
    push2 0, 0
    callbpop exit
    ret
end
