; A collection that is nowhere to be found ends the game (error 105).
; expect: 26
; player: --headless --frames 5

process main()
    push "gfx\\nothing.fpg"
    callbpop load_fpg
    push2 0, 0
    callbpop exit
    ret
end
