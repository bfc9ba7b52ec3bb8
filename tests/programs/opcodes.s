; Opcode semantics at their edges: only the low byte selects the opcode,
; truth is bit 0, byte and 16-bit stores wrap, division has defined results.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global buf[4]
global w

process main()
    .word 0x101, 5              ; 0x101 executes as PUSH 5
    .word 200                   ; opcode 200: one-word no-operation
    .word 0x338                 ; 0x38 = 56, a no-operation number
    push2 5, 1
    call check
    pop

    push 1                      ; NOT 1 = -2: false, so JFALSE jumps
    not
    jfalse t2
    push2 0, 2
    callbpop exit
t2: push 3                      ; 3 is odd: true, no jump
    jfalse fail3

    push3 buf, 1, 300           ; ASSIGNB 300 stores and leaves 44
    assignb
    push2 44, 4
    call check
    pop
    pushg buf                   ; byte 1 of the word
    push2 11264, 5
    call check
    pop

    push3 buf, 2, 200           ; QUOTAB: 200 / (low byte of -1 = 255) = 0
    assignb
    pop
    push3 buf, 2, -1
    quotab
    push2 0, 6
    call check
    pop
    push3 buf, 2, 200           ; MODAB unsigned: 200 % 255 = 200... on byte 200
    assignb
    pop
    push3 buf, 2, 7             ; 200 % 7 = 4
    modab
    push2 4, 7
    call check
    pop
    push3 buf, 3, 128           ; SHRAB is logical: 128 >> 7 = 1
    assignb
    pop
    push3 buf, 3, 7
    shrab
    push2 1, 8
    call check
    pop
    push2 buf, 3                ; PREDECB wraps: 1 - 1 = 0, then 0 - 1 = 255
    predecb
    pop
    push2 buf, 3
    predecb
    push2 255, 9
    call check
    pop

    push3 w, 1, 70000           ; ASSIGNW keeps the low 16 bits
    assignw
    push2 4464, 10
    call check
    pop
    push2 w, 1
    loadw
    push2 4464, 11
    call check
    pop

    push2 7, 0                  ; division by zero gives 0
    quot
    push2 0, 12
    call check
    pop
    push2 7, 0
    mod
    push2 0, 13
    call check
    pop
    push2 -2147483648, -1       ; INT_MIN / -1 wraps to INT_MIN
    quot
    push2 -2147483648, 14
    call check
    pop
    push2 -7, 2                 ; truncation toward zero, remainder with a's sign
    quot
    push2 -3, 15
    call check
    pop
    push2 -7, 2
    mod
    push2 -1, 16
    call check
    pop
    push2 -8, 1                 ; SHR is arithmetic
    shr
    push2 -4, 17
    call check
    pop
    push2 1, 33                 ; shift counts modulo 32
    shl
    push2 2, 18
    call check
    pop
    push2 0x7FFFFFFF, 1         ; ADD wraps
    add
    push2 -2147483648, 19
    call check
    pop

    push w                      ; ASSIGN leaves the value; ASSIGNPOP nothing
    push 9
    assign
    push2 9, 20
    call check
    pop
    push2 w, 4
    adda                        ; w += 4 leaves 13
    push2 13, 21
    call check
    pop
    push w
    postinc                     ; leaves the old value
    push2 13, 22
    call check
    pop
    pushg w
    push2 14, 23
    call check
    pop

    push 5                      ; CASE keeps the tested value; CASERANGE too
    push 4
    case c_no
    push2 0, 24
    callbpop exit
c_no:
    push2 3, 9
    caserange c_fail
    push2 5, 25
    call check
    pop

    push2 0, 0
    callbpop exit
c_fail:
fail3:
    push2 0, 3
    callbpop exit
    ret
end
