; Saves a 2 MB range again and again: the counter `n` is its first word and
; `last`, a copy of it, its last, so a whole file has them equal. Without
; arguments it stops after three saves; with any argument it never stops
; (the interruption test kills it while it saves).
; expect: 0
; player: --headless --frames 5

.init unit_size = 4                ; save counts words

global n = 0
global big[524288]
global last = 0

process main()
again:
    push n                        ; n++, last = n
    postinc
    pop
    push last
    pushg n
    assignpop
    push "big.dat"                ; save("big.dat", &n, the words from n to last)
    push n
    push last - n + 1
    callb save
    push 0                        ; the name's address on success, 0 on failure
    ne
    jfalse failed
    pushg argc                    ; argv[0] is the program itself
    push 1
    gt
    jfalse bounded
    jmp again
bounded:
    pushg n
    push 3
    lt
    jfalse done
    jmp again
done:
    push n                        ; n = 0, then the third save read back over it
    push 0
    assignpop
    push "big.dat"
    push n
    callb load
    push 0
    ne
    jfalse failed
    pushg n
    pushg last
    add
    push 6
    ne
    jfalse ok
failed:
    push2 0, 1
    callbpop exit
ok:
    push2 0, 0
    callbpop exit
    ret
end
