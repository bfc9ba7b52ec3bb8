; String opcodes: temporary buffers in rotation, trimming, padding,
; comparisons, and stores cut at the destination's capacity.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global first
string s[10] = "abcde"
string small[3]
string pad[8] = "ab"
global plain[1600]              ; no string header: capacity runs to the end of memory

process main()
    push2 'A', 'B'              ; two characters make "AB"
    strcat
    push "AB"
    streq
    push2 1, 1
    call check
    pop

    push first                  ; five STRCATs: the fifth reuses the first buffer
    push2 'a', 'b'
    strcat
    assignpop
    push2 'c', 'd'
    strcat
    pop
    push2 'e', 'f'
    strcat
    pop
    push2 'g', 'h'
    strcat
    pop
    push2 'i', 'j'
    strcat
    pushg first
    eq
    push2 1, 2
    call check
    pop

    push2 s, 2                  ; STRTRIM by 2 keeps three characters
    strtrim
    push "abc"
    streq
    push2 1, 3
    call check
    pop
    push2 s, -3                 ; by -3 pads with three spaces
    strtrim
    push "abcde   "
    streq
    push2 1, 4
    call check
    pop
    push2 s, 9                  ; by more than its length: empty
    strtrim
    strlen
    push2 0, 5
    call check
    pop
    push2 s, "abcde"            ; the source is untouched
    streq
    push2 1, 6
    call check
    pop

    push2 small, "hello"        ; a store is cut at the capacity (3)
    strassign
    strlen
    push2 3, 7
    call check
    pop
    push2 small, "hel"
    streq
    push2 1, 8
    call check
    pop
    push2 small, 'z'            ; appending to a full string keeps it full
    strappend
    strlen
    push2 3, 9
    call check
    pop

    push2 pad, 5                ; s[5] = 'x' pads "ab" with spaces
    push 'x'
    strpad
    assignb
    pop
    push2 pad, "ab   x"
    streq
    push2 1, 10
    call check
    pop
    push2 pad, -10              ; STRTRIMA pads in place, cut at the capacity
    strtrima
    strlen
    push2 8, 11
    call check
    pop

    push 'q'                    ; a character has length 1
    strlen
    push2 1, 12
    call check
    pop
    push2 "abc", "abd"          ; byte-wise comparisons
    strlt
    push2 1, 13
    call check
    pop
    push2 'a', "a"              ; a character compares as a one-character string
    streq
    push2 1, 14
    call check
    pop
    push2 'b', 'a'              ; two characters compare as numbers
    strgt
    push2 1, 15
    call check
    pop
    push2 "b", "abc"
    strge
    push2 1, 16
    call check
    pop

    push2 plain, -100000        ; padding without a header stops at the scratch buffer
    strtrima
    strlen
    push 6143
    le
    push2 1, 17
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
