; Scripted input end to end: a key pressed and released within one frame,
; ascii from typed text, Shift kept across another key's release, the mouse
; clamped to the screen, a mouse button and the joystick. Each failed check
; exits with its number.
; expect: 0
; player: --headless --frames 40 --input input_keys.txt

.include "check.inc"
global n

process main()
loop:
    push n
    preinc
    pop

    pushg n
    push 2
    eq
    jfalse not2
    push 30                 ; A went down and up: not held, but it was the last key
    callb key
    push2 0, 1
    call check
    pop
    pushg scan_code
    push2 30, 2
    call check
    pop
    pushg ascii
    push2 'a', 3
    call check
    pop
not2:
    pushg n
    push 3
    eq
    jfalse not3
    pushg ascii             ; the typed character replaces the key's own code
    push2 'A', 4
    call check
    pop
    pushg shift_state       ; left Shift (2) survives the release of A
    push 2
    and
    push2 2, 5
    call check
    pop
    push 42
    callb key
    push2 1, 6
    call check
    pop
not3:
    pushg n
    push 4
    eq
    jfalse not4
    pushg mouse.x
    push2 319, 7
    call check
    pop
    pushg mouse.y
    push2 0, 8
    call check
    pop
    pushg mouse.left
    push2 1, 9
    call check
    pop
    pushg scan_code         ; cleared at every frame start
    push2 0, 10
    call check
    pop
    pushg shift_state
    push2 2, 11
    call check
    pop
not4:
    pushg n
    push 5
    eq
    jfalse not5
    push 1
    callb get_joy_position
    push2 -327, 12
    call check
    pop
    push 2
    callb get_joy_button
    push2 1, 13
    call check
    pop
    pushg joy_status
    push2 1, 14
    call check
    pop
    pushg shift_state
    push2 0, 15
    call check
    pop
    push2 0, 0
    callbpop exit
not5:
    frame
    jmp loop
end
