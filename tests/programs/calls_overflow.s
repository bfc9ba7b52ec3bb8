; A run-away recursion: each level leaves eight words on the interpreter
; stack, so the stack limit for calls is reached long before the process
; table fills. The call past the limit ends the game with the fatal exit
; code, without writing past the stack.
; expect: 26
; player: --headless --frames 5

local ca

function down(ca)
    push4 1, 2, 3, 4
    push3 5, 6, 7
    pushl ca
    addk 1
    call down
    retval
end

process main()
    push 0
    call down
    ret
end
