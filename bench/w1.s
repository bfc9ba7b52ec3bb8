; W1: s = s + i*3 + s % 7 for i = 1 .. 100,000,000 in 32-bit wrapping
; arithmetic. The checksum is the exit call's second argument (--trace).
global s
global i = 1

process main()
loop:
    push s
    pushg s
    pushg i
    mulk 3
    add
    pushg s
    push 7
    mod
    add
    assignpop
    push i
    preinc
    push 100000000
    gt
    jfalse loop
    push 0
    pushg s
    callbpop exit
    ret
end
