; A program image with the demo flag: the player paints its blinking demo
; text (message text 91) over 40 frames, then the game ends. The core tests
; take shots of this run.
; expect: 0
; player: --headless --frames 100
.flags 0x400

global frames

process main()
again:
    pushg frames
    push 40
    ge
    jfalse next
    push2 0, 0
    callbpop exit
next:
    push frames
    postinc
    pop
    frame
    jmp again
end
