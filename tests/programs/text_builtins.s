; Results of the text and drawing built-ins, with the errors they raise set
; aside: a failed check exits with its own number.
; expect: 0
; player: --headless --frames 5
global n
string s = "abc"
string empty = ""
local got
local want
local code

process main()
    push 116
    callbpop ignore_error
    push 117
    callbpop ignore_error
    push 118
    callbpop ignore_error
    push 173
    callbpop ignore_error
    push 175
    callbpop ignore_error

    push4 0, 10, 10, 0          ; write(0, 10, 10, 0, s): slot 1
    push s
    callb write
    push2 1, 1
    call check
    pop
    push4 0, 10, 10, 0          ; the same place again: slot 1 is never replaced
    push s
    callb write
    push2 2, 2
    call check
    pop
    push4 0, 10, 10, 0          ; and again: slot 2 is
    push s
    callb write
    push2 2, 3
    call check
    pop
    push4 40, 0, 0, 0           ; font 40: error 116, the system font
    push s
    callb write
    push2 3, 4
    call check
    pop
    push4 0, 0, 1, 9            ; anchor 9: error 117, anchor 0
    push n
    callb write_int
    push2 4, 5
    call check
    pop
    push3 4, 50, 60             ; move_text leaves its first argument
    callb move_text
    push2 4, 6
    call check
    pop

fill:                           ; slots 5..255 at places of their own
    push 0
    pushg n
    push3 100, 0, s
    callb write
    pop
    push n
    preinc
    push 251
    lt
    jfalse full
    jmp fill
full:
    push4 0, 300, 100, 0        ; the 256th write: error 118, result 0
    push s
    callb write
    push2 0, 7
    call check
    pop
    push 0                      ; delete_text(0) leaves 0 and frees them all
    callb delete_text
    push2 0, 8
    call check
    pop
    push4 0, 300, 300, 0
    push s
    callb write
    push2 1, 9
    call check
    pop

    push4 1, 15, 15, 0          ; draw: handles 1, 3
    push4 0, 0, 319, 199
    callb draw
    push2 1, 10
    call check
    pop
    push4 4, 20, 7, 0
    push4 10, 10, 40, 30
    callb draw
    push2 3, 11
    call check
    pop
    push4 6, 20, 7, 0           ; kind 6: error 173, result 0
    push4 10, 10, 40, 30
    callb draw
    push2 0, 12
    call check
    pop
    push 2                      ; delete_draw(2): error 175, result 0
    callb delete_draw
    push2 0, 13
    call check
    pop
    push4 3, 9, 15, 1           ; move_draw leaves 0
    push3 2, 3, 4
    callb move_draw
    push2 0, 14
    call check
    pop
    push 1
    callb delete_draw
    push2 1, 15
    call check
    pop

    push3 0, s, 4               ; write_in_map: the first map code, then the next
    callb write_in_map
    push2 1000, 16
    call check
    pop
    push3 0, empty, 0
    callb write_in_map
    push2 1001, 17
    call check
    pop

    frame                       ; the layers are painted with all of this
    frame
    push2 0, 0
    callbpop exit
    ret
end

; check(got, want, code): exit with `code` unless got = want.
function check(got, want, code)
    pushl got
    pushl want
    ne
    jfalse check_ok
    push 0
    pushl code
    callbpop exit
check_ok:
    push 0
    retval
end
