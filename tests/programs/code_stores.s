; Stores into the running code take effect at once, through every dispatch:
; a constant operand, a constant divisor and an opcode rewritten between the
; runs of the same instructions, two opcodes swapped by the sort built-in,
; and an increment that rewrites the instruction right after it.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global r
global n
global t

process main()
    push2 r, 0                  ; r = 1 + 2 + 3 with the operand of `push`
    assignpop                   ; rewritten after each run
    push2 n, 1
    assignpop
loop_a:
    push r
    pushg r
operand:
    push 1
    add
    assignpop
    push operand + 1
    push n
    preinc
    assignpop
    pushg n
    push 4
    lt
    jfalse done_a
    jmp loop_a
done_a:
    pushg r
    push2 6, 1
    call check
    pop

    push2 r, 0                  ; r = 100 % 7 + 100 % 9: the divisor is
    assignpop                   ; rewritten after the first run
    push2 n, 0
    assignpop
loop_b:
    push r
    pushg r
    push 100
divisor:
    push 7
    mod
    add
    assignpop
    push2 divisor + 1, 9
    assignpop
    push n
    preinc
    push 2
    lt
    jfalse done_b
    jmp loop_b
done_b:
    pushg r
    push2 3, 2
    call check
    pop

    push2 r, 10                 ; r = 10 + 5, then the `add` becomes `sub`:
    assignpop                   ; r = 15 - 5
    push2 n, 0
    assignpop
loop_c:
    push r
    pushg r
    push 5
operation:
    add
    assignpop
    push2 operation, 13         ; 13 is SUB
    assignpop
    push n
    preinc
    push 2
    lt
    jfalse done_c
    jmp loop_c
done_c:
    pushg r
    push2 10, 3
    call check
    pop

    push2 r, 0                  ; r = (100 + 10 - 4) + (100 - (10 + 4)): sort
    assignpop                   ; swaps SUB (13) and ADD (12) after the
    push2 n, 0                  ; first run
    assignpop
loop_e:
    push t
    push 100
    push 10
    push 4
swapped:
    sub
    add
    assignpop
    push r
    pushg r
    pushg t
    add
    assignpop
    push swapped                ; sort(array, record size, records, key
    push 1                      ; word, integer keys, ascending)
    push 2
    push 0
    push 0
    push 0
    callbpop sort
    push n
    preinc
    push 2
    lt
    jfalse done_e
    jmp loop_e
done_e:
    pushg r
    push2 192, 5
    call check
    pop

    push after                  ; the increment turns the POP after it
    preinc                      ; (28) into FRAME (29): the process waits
after:                          ; a frame there
    pop
    pushg after
    push2 29, 4
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end
