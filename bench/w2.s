; W2: recursive fib(30) as a function: 2,692,537 calls, each creating and
; freeing a process record. The result is the exit call's second argument.
local n

function fib(n)
    pushl n
    push 2
    lt
    jfalse recurse
    pushl n
    retval
recurse:
    pushl n
    subk 1
    call fib
    pushl n
    subk 2
    call fib
    add
    retval
end

process main()
    push 0
    push 30
    call fib
    callbpop exit
    ret
end
