; The string built-ins through the dispatcher: a capacity-9 string takes ten
; characters, an eleventh raises error 140 (ignored here, the string stays),
; calculate reads a game string, itoa's fifth result reuses the first buffer
; and sort orders records in place.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global first
global keys[] = 2147483647, -1
global nums[] = 3, -7, 5
string s[9]

process main()
    push2 s, "0123456789"
    callb strcpy
    strlen
    push2 10, 1
    call check
    pop
    push 140
    callbpop ignore_error
    push2 s, "0123456789A"
    callbpop strcpy
    push2 s, "0123456789"
    streq
    push2 1, 2
    call check
    pop

    push2 s, 3                  ; strdel(s, 3, 3): "3456"
    push 3
    callbpop strdel
    push2 s, "3456"
    streq
    push2 1, 3
    call check
    pop
    push2 s, 'x'
    callbpop strcat
    push2 s, "lo"
    callb strstr
    push2 -1, 4
    call check
    pop
    push s
    callb strupr
    push "3456X"
    streq
    push2 1, 5
    call check
    pop

    push "1 << 4 or 1"
    callb calculate
    push2 17, 6
    call check
    pop

    push first
    push 11
    callb itoa
    assignpop
    push 22
    callbpop itoa
    push 33
    callbpop itoa
    push 44
    callbpop itoa
    push 55
    callb itoa
    pushg first
    eq
    push2 1, 7
    call check
    pop
    pushg first
    push "55"
    streq
    push2 1, 8
    call check
    pop

    push3 keys, 1, 2            ; sort(keys, 1, 2, 0, 0, 0): 2147483647 - -1
    push3 0, 0, 0               ; wraps below zero, so 2147483647 stays first
    callbpop sort
    push keys
    loadk 0
    push2 2147483647, 9
    call check
    pop
    push3 nums, 1, 3            ; sort(nums, 1, 3, 0, 0, 1): descending
    push3 0, 0, 1
    callbpop sort
    push nums
    loadk 0
    push2 5, 10
    call check
    pop
    push nums
    loadk 2
    push2 -7, 11
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
