; Memory blocks seen by the game: malloc gives odd offsets whose words the
; interpreter loads and stores like any other (words, bytes, 16-bit units),
; a string variable built inside a block takes the string built-ins, and a
; freed block's words come back as zeros.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global blk
global blk2
string s[20]

process main()
    push blk                    ; blk = malloc(8)
    push 8
    callb malloc
    assignpop
    pushg blk                   ; odd
    push 1
    and
    push2 1, 1
    call check
    pop
    pushg blk                   ; a fresh block reads as zeros
    loadk 7
    push2 0, 2
    call check
    pop

    pushg blk                   ; blk[7] = 1234 through ASSIGN and LOAD
    addk 7
    push 1234
    assignpop
    pushg blk
    addk 7
    load
    push2 1234, 3
    call check
    pop
    pushg blk                   ; byte 1 of blk[0] = 0xAB
    push 1
    push 0xAB
    assignb
    pop
    pushg blk
    load
    push2 0xAB00, 4
    call check
    pop
    pushg blk                   ; the high half of blk[1] = 0x1234
    addk 1
    push 1
    push 0x1234
    assignw
    pop
    pushg blk
    loadk 1
    push2 0x12340000, 5
    call check
    pop

    pushg blk                   ; a string header in blk[2], its text from blk[3]
    addk 2
    push 0xDAD00010
    assignpop
    pushg blk
    addk 3
    push "in a block"
    callb strcpy
    push "in a block"
    streq
    push2 1, 6
    call check
    pop
    pushg blk                   ; strcat and the string opcodes read it too
    addk 3
    push '!'
    callb strcat
    strlen
    push2 11, 7
    call check
    pop
    push s
    pushg blk
    addk 3
    strassign
    push "in a block!"
    streq
    push2 1, 8
    call check
    pop

    pushg blk                   ; free, and a new block of the same size gets
    callb free                  ; the same words, zeroed
    push2 1, 9
    call check
    pop
    push blk2
    push 8
    callb malloc
    assignpop
    pushg blk2
    pushg blk
    eq
    push2 1, 10
    call check
    pop
    pushg blk2
    loadk 7
    push2 0, 11
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end
