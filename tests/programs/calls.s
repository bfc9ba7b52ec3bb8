; Function calls: a finished call's record is taken again by the next call,
; a call into a table with a hole takes the hole, results replace the
; arguments at any depth, and the records of a deep recursion all go back.
; The exit code is the number of the first failed check.
; expect: 0
; player: --headless --frames 10

.include "check.inc"
global first
global second
global hole
global other

function myid()
    pushid
    retval
end

function fib(ca)
    pushl ca
    push 2
    lt
    jfalse fib_rec
    pushl ca
    retval
fib_rec:
    pushl ca
    subk 1
    call fib
    pushl ca
    subk 2
    call fib
    add
    retval
end

process idle()
idle_loop:
    frame
    jmp idle_loop
end

process main()
    push first
    call myid
    assignpop
    push second
    call myid
    assignpop
    pushg first
    pushg second
    push 1
    call check
    pop

    push 7                      ; a value under the result stays put
    push 18
    call fib
    push2 2584, 2
    call check
    pop
    push2 7, 3
    call check
    pop
    call myid                   ; all fib records are free again
    pushg first
    push 4
    call check
    pop

    push hole                   ; two processes; the first one is killed
    call idle
    assignpop
    push other
    call idle
    assignpop
    pushg hole
    pushg first
    push 5
    call check
    pop
    pushg hole
    push 0
    callbpop signal
    frame
    call myid                   ; the freed record below the last one
    pushg hole
    push 6
    call check
    pop
    call myid                   ; and again once it is free
    pushg hole
    push 7
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
