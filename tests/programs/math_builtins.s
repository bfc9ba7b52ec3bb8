; The maths built-ins through the interpreter: single-precision cosine,
; a fixed random sequence after rand_seed, and advance moving the caller.
; Each failed check exits with its own code.
; expect: 0
; player: --headless --frames 5

process main()
    push 60000
    callb cos                   ; 0.49999997 * 1000 truncates to 499
    push 499
    eq
    jfalse bad_cos
    push 1234
    callbpop rand_seed
    push2 1, 100
    callb rand
    push 23
    eq
    jfalse bad_rand
    push2 1, 100
    callb rand
    push 35
    eq
    jfalse bad_rand
    pushladdr x                 ; x = 10, y = 20, angle = 90000, advance(5)
    push 10
    assignpop
    pushladdr y
    push 20
    assignpop
    pushladdr angle
    push 90000
    assignpop
    push 5
    callbpop advance
    pushl y
    push 15
    eq
    jfalse bad_advance
    push2 0, 0
    callbpop exit
bad_cos:
    push2 0, 1
    callbpop exit
bad_rand:
    push2 0, 2
    callbpop exit
bad_advance:
    push2 0, 3
    callbpop exit
    ret
end
