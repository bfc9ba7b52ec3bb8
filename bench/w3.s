; W3: sieve of Eratosthenes up to 10,000,000 over an integer array, three
; times. The prime count is the exit call's second argument.
.maxprocs 4
global a[10000001]
global cnt
global rep
global i
global j

process main()
again:
    push2 i, 1                  ; a[1..N] = 1
    assignpop
fill:
    pushg i
    addk a
    storek 1
    push i
    preinc
    push 10000000
    gt
    jfalse fill
    push a + 1                  ; a[1] = 0
    storek 0
    push2 i, 2
    assignpop
outer:                          ; while i * i <= N
    pushg i
    pushg i
    mul
    push 10000000
    gt
    jfalse body
    jmp count
body:
    pushg i                     ; if a[i] = 1: cross out i*i, i*i + i, ...
    loadk a
    push 1
    eq
    jfalse next_i
    push j
    pushg i
    pushg i
    mul
    assignpop
inner:
    pushg j
    addk a
    storek 0
    push j
    pushg i
    adda
    push 10000000
    gt
    jfalse inner
next_i:
    push i
    preinc
    pop
    jmp outer
count:
    push2 cnt, 0
    assignpop
    push2 i, 1
    assignpop
sum:
    push cnt
    pushg i
    loadk a
    adda
    pop
    push i
    preinc
    push 10000000
    gt
    jfalse sum
    push rep
    preinc
    push 3
    lt
    jfalse done
    jmp again
done:
    push 0
    pushg cnt
    callbpop exit
    ret
end
