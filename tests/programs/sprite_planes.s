; A two-plane scroll window following a camera process that walks a few
; pixels a frame, then stands still; in frame 21 the game redraws the window
; with refresh_scroll. The planes_test suite takes shots of frames 20 and 21
; and checks they are equal: the image shifted frame by frame is the image
; drawn afresh. Also checks the block positions the camera left.
; Graphics (plane.fpg, from plane_make.py): 1 the 300x180 foreground with
; holes, 2 the 97x61 background, 3 the 8x8 camera process.
; Exits with the number of the first failed check, or 0.
; expect: 0
; player: --headless --frames 100

global f                          ; the collection
global cam                        ; the camera process
global n                          ; frames of main so far
.include "check.inc"

process main()
    push f
    push "plane.fpg"
    callb load_fpg
    assignpop
    push 0                        ; start_scroll(0, f, 1, 2, 0, 0)
    pushg f
    push4 1, 2, 0, 0
    callbpop start_scroll
    push cam
    push2 150, 90
    call walker
    assignpop
    push scroll[0].camera
    pushg cam
    assignpop
    push scroll[0].region1        ; held inside region 1, which is the screen
    push 1                        ; less 100 pixels on each side
    assignpop
    push4 1, 100, 60, 120
    push 80
    callbpop define_region
loop:
    frame
    push n
    postinc
    pop
    pushg n
    push 20
    eq
    jfalse not20
    push 0
    callbpop refresh_scroll
not20:
    pushg n
    push 23
    lt
    jfalse done
    jmp loop
done:
    ; 19 steps of (7, 4) from (150, 90): the walker at (283, 166) is held at
    ; the right and bottom edges of region 1 (100..219, 60..139) on screen.
    pushg cam
    addk x
    load
    pushg scroll[0].x0
    sub
    push2 219, 1
    call check
    pop
    pushg cam
    addk y
    load
    pushg scroll[0].y0
    sub
    push2 139, 2
    call check
    pop
    push2 0, 0
    callbpop exit
    frame
    jmp done
end

; The camera: walks 19 steps of (7, 4), then stands.
process walker(x, y)
    pushladdr ctype
    push 1
    assignpop
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 3
    assignpop
    pushladdr ca
    push 19
    assignpop
walk:
    frame
    pushl ca
    push 0
    eq
    jfalse step
    jmp walk
step:
    pushladdr ca
    predec
    pop
    pushladdr x
    push 7
    adda
    pop
    pushladdr y
    push 4
    adda
    pop
    jmp walk
end
