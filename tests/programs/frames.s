; Creation, frame statements and the call chain: a process that frames at
; once, a function whose caller sleeps until it returns a value, RETVAL with
; no caller, CLONE in the same frame, FRAMEP percentages.
; expect: 0
; player: --headless --frames 50

.include "check.inc"
global mainid
global cnt_child
global ticks
global seen_sleep
global clone_runs
global oneshot_id
global halves
global slows

; Counts its turns; frames at once.
process child()
child_loop:
    push cnt_child
    postinc
    pop
    frame
    jmp child_loop
end

; Runs first in every frame and notes whether main is asleep.
process ticker()
    pushladdr priority
    push 10
    assignpop
tick:
    push ticks
    postinc
    pop
    pushg mainid
    loadk status
    push 3
    eq
    jfalse tick_frame
    push2 seen_sleep, 1
    assignpop
tick_frame:
    frame
    jmp tick
end

; A function that spans two frames.
function slowf()
    frame
    frame
    push 42
    retval
end

; Frames, then returns a value nobody waits for.
process oneshot()
    frame
    push 5
    retval
end

process halfer()
half_loop:
    push halves
    postinc
    pop
    push 50
    framep
    jmp half_loop
end

process slow()
slow_loop:
    push slows
    postinc
    pop
    push 200
    framep
    jmp slow_loop
end

process main()
    pushladdr priority          ; main runs last in every frame
    push -10
    assignpop
    push mainid
    pushid
    assignpop

    call child                  ; frames at once: we continue with its id
    push 1
    and
    push2 1, 1
    call check
    pop
    pushg cnt_child
    push2 1, 2
    call check
    pop

    call ticker
    pop
    call slowf                  ; main sleeps until slowf returns 42
    push2 42, 3
    call check
    pop
    pushg seen_sleep
    push2 1, 4
    call check
    pop
    pushg cnt_child             ; child ran once per frame, never twice
    pushg ticks
    push 5
    call check
    pop

    push oneshot_id             ; RETVAL with caller 0 frees it and leaves its turn
    call oneshot
    assignpop
    frame
    pushg oneshot_id
    loadk status
    push2 0, 6
    call check
    pop

    clone after_clone           ; the clone runs the block in this very frame
    push clone_runs
    postinc
    pop
    ret
after_clone:
    frame
    pushg clone_runs
    push2 1, 7
    call check
    pop

    call halfer                 ; FRAMEP 50 runs twice a frame, 200 every other frame
    pop
    call slow
    pop
    frame
    frame
    frame
    frame
    frame
    pushg halves
    push2 12, 8
    call check
    pop
    pushg slows
    push2 3, 9
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
