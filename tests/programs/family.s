; Scheduling order (priority, then id), killed processes, signal on
; families and on types, let_me_alone and set_fps clamping.
; expect: 0
; player: --headless --frames 50

.include "check.inc"
local tag
global log[8]
global logi
global victim
global victim_runs
global fam
global kid1
global kid2

; Appends its tag to the log every frame.
process logger(tag, priority)
log_loop:
    push log
    pushg logi
    add
    pushl tag
    assignpop
    push logi
    postinc
    pop
    frame
    jmp log_loop
end

process victim_p()
    pushladdr priority          ; runs after main
    push -20
    assignpop
victim_loop:
    push victim_runs
    postinc
    pop
    frame
    jmp victim_loop
end

process kid()
kid_loop:
    frame
    jmp kid_loop
end

process family_head()
    push kid1
    call kid
    assignpop
    push kid2
    call kid
    assignpop
head_loop:
    frame
    jmp head_loop
end

process main()
    pushladdr priority
    push -10
    assignpop

    push2 'a', 0                ; equal priorities run in id order,
    call logger                 ; a higher priority first
    pop
    push2 'b', 5
    call logger
    pop
    push2 'c', 0
    call logger
    pop
    push2 logi, 0
    assignpop
    frame
    pushg log
    push2 'b', 1
    call check
    pop
    pushg log[1]
    push2 'a', 2
    call check
    pop
    pushg log[2]
    push2 'c', 3
    call check
    pop

    push victim                 ; a killed process does not run again
    call victim_p
    assignpop
    frame
    push2 victim_runs, 0
    assignpop
    pushg victim
    push 0
    callb signal
    pushg victim
    push 4
    call check
    pop
    pushg victim                ; killed: status 1 until the next frame start
    loadk status
    push2 1, 5
    call check
    pop
    frame
    pushg victim_runs
    push2 0, 6
    call check
    pop
    pushg victim
    loadk status
    push2 0, 7
    call check
    pop
    pushg victim                ; a free record's id: signal answers 0
    push 0
    callb signal
    push2 0, 8
    call check
    pop

    push fam                    ; signal 102: the process and its descendants sleep
    call family_head
    assignpop
    pushg fam
    push 102
    callbpop signal
    pushg kid2
    loadk status
    push2 3, 9
    call check
    pop
    pushg fam
    loadk status
    push2 3, 10
    call check
    pop
    push type kid               ; a type: every kid is killed, the result is 0
    push 0
    callb signal
    push2 0, 11
    call check
    pop
    pushg kid1
    loadk status
    push2 1, 12
    call check
    pop
    pushg fam
    loadk status
    push2 3, 13
    call check
    pop
    pushg fam                   ; a signal value without meaning changes nothing
    push -1
    callbpop signal
    pushg fam
    loadk status
    push2 3, 14
    call check
    pop

    push2 200, 20               ; set_fps clamps to 4..100
    callb set_fps
    push2 100, 15
    call check
    pop
    push2 1, -5
    callb set_fps
    push2 4, 16
    call check
    pop
    push2 24, 0
    callbpop set_fps

    callbpop let_me_alone       ; everyone else is killed
    pushg fam
    loadk status
    push2 1, 17
    call check
    pop
    pushid
    loadk status
    push2 2, 18
    call check
    pop
    frame
    pushg fam
    loadk status
    push2 0, 19
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
