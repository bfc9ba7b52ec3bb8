; collision through the interpreter: three targets overlapping the caller
; come back in record order, then 0 until the frame statement starts the
; search over; the mouse pointer over the caller; graphic_info and
; out_region of maps made by new_map.
; expect: 0
; player: --headless --frames 20

.include "check.inc"
global gmap
global t1
global t2
global t3
global tfar

; Shows the map at (x, y) until the end.
process target(x, y)
    pushladdr graph
    pushg gmap
    assignpop
target_loop:
    frame
    jmp target_loop
end

process main()
    push gmap                     ; a 10 x 10 square of colour 7, centre (5, 5)
    push2 10, 10
    push2 5, 5
    push 7
    callb new_map
    assignpop
    pushladdr graph
    pushg gmap
    assignpop
    pushladdr x                   ; covers 95..104 both ways
    push 100
    assignpop
    pushladdr y
    push 100
    assignpop

    push t1
    push2 95, 100
    call target
    assignpop
    push tfar
    push2 300, 300
    call target
    assignpop
    push t2
    push2 100, 109                ; one row in common
    call target
    assignpop
    push t3
    push2 104, 104
    call target
    assignpop

    push type target
    callb collision
    pushg t1
    push 1
    call check
    pop
    push type target
    callb collision
    pushg t2
    push 2
    call check
    pop
    push type target
    callb collision
    pushg t3
    push 3
    call check
    pop
    push type target
    callb collision
    push2 0, 4
    call check
    pop
    push type target
    callb collision
    push2 0, 5
    call check
    pop
    frame
    push type target
    callb collision
    pushg t1
    push 6
    call check
    pop

    push2 mouse.x, 104            ; the pointer on the caller's last column
    assignpop
    push2 mouse.y, 95
    assignpop
    push 0
    callb collision
    pushid
    push 7
    call check
    pop
    push2 mouse.x, 105            ; and just right of it
    assignpop
    push 0
    callb collision
    push2 0, 8
    call check
    pop

    push 0
    pushg gmap
    push 2
    callb graphic_info
    push2 5, 9
    call check
    pop
    pushg tfar
    push 0
    callb out_region
    push2 1, 10
    call check
    pop
    pushg t1
    push 0
    callb out_region
    push2 0, 11
    call check
    pop

    push2 0, 0
    callbpop exit
    ret
end
