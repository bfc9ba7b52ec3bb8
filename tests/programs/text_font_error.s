; write with font 40 (outside the font table) is a runtime error that ends
; the game when it is not ignored.
; expect: 26
; player: --headless --frames 5
string s = "abc"

process main()
    push4 40, 10, 10, 0
    push s
    callbpop write
    push2 0, 0
    callbpop exit
    ret
end
