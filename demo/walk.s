; The mode-8 walk: a camera strolls through walk.wld (made by deraz-kit wld
; from walk_world.txt): a hall with two pillars and a window with a grating
; onto a garden under the night sky, a step up into a darker corridor, a
; courtyard with balls standing in it (one translucent), under a light fog.
; The camera turns toward each point of its path and advances, so walls and
; steps are met by the engine's movement. Runs until the window is closed.
; Files (from the start directory): walk.fpg (codes 1 brick, 2 tiles,
; 3 beams, 4 grating, 5 sky, 6 ball), walk.wld.
.maxprocs 16

global f = 0                      ; the textures' file number
global cam = 0                    ; the walking camera
global nxt = 1                    ; the path point walked to
global path[] = 64, 320, 64, 64, 300, 64, 320, 192, 520, 192, 760, 192, 780, 280, 700, 110, 520, 192, 300, 320
global npath = 10
local tx                          ; the point walked to
local ty
local d                           ; turn still wanted, thousandths of a degree

process main()
    push f
    push "walk.fpg"
    callb load_fpg
    assignpop
    push "walk.wld"
    pushg f
    callbpop load_wld
    push2 250, 1100
    callbpop set_fog
    push cam
    call walker
    assignpop
    pushg cam
    push2 0, 0
    callbpop start_mode8
    push m8[0].height
    push 40
    assignpop
    push4 192, 192, 0, 0
    call ball
    pop
    push4 800, 120, 0, 0
    call ball
    pop
    push4 820, 270, 4, 0
    call ball
    pop
    push4 180, -64, 0, 0          ; in the garden, seen through the grating
    call ball
    pop
stay:
    frame
    jmp stay
end

; A ball standing in the world (flags 4: translucent).
process ball(x, y, flags, z)
    pushladdr ctype
    push 3
    assignpop
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 6
    assignpop
    pushladdr height
    push 32
    assignpop
ball_stay:
    frame
    jmp ball_stay
end

process walker()
    pushladdr ctype
    push 3
    assignpop
    pushladdr x
    push 64
    assignpop
    pushladdr y
    push 320
    assignpop
    pushladdr angle
    push 90000
    assignpop
    pushladdr height
    push 56
    assignpop
    pushladdr radius
    push 12
    assignpop
    pushladdr m8_step
    push 24
    assignpop
walk:
    pushladdr tx                  ; tx, ty := path[nxt]
    push path
    pushg nxt
    mulk 2
    add
    load
    assignpop
    pushladdr ty
    push path
    pushg nxt
    mulk 2
    add
    addk 1
    load
    assignpop
    pushladdr d                   ; d := angle toward it - angle, within a half turn
    pushl x
    pushl y
    pushl tx
    pushl ty
    callb fget_angle
    pushl angle
    sub
    assignpop
wrap_down:
    pushl d
    push 180000
    gt
    jfalse wrap_up
    pushladdr d
    push 360000
    suba
    pop
    jmp wrap_down
wrap_up:
    pushl d
    push -180000
    lt
    jfalse clamp_hi
    pushladdr d
    push 360000
    adda
    pop
    jmp wrap_up
clamp_hi:                         ; at most 6 degrees a frame
    pushl d
    push 6000
    gt
    jfalse clamp_lo
    pushladdr d
    push 6000
    assignpop
clamp_lo:
    pushl d
    push -6000
    lt
    jfalse turn
    pushladdr d
    push -6000
    assignpop
turn:
    pushladdr angle
    pushl d
    adda
    pop
    push 4
    callbpop advance
    pushl x                       ; near the point: on to the next
    pushl y
    pushl tx
    pushl ty
    callb fget_dist
    push 16
    lt
    jfalse walk_frame
    push nxt
    pushg nxt
    addk 1
    pushg npath
    mod
    assignpop
walk_frame:
    frame
    jmp walk
end
