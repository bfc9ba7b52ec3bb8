; A camera in the two rooms of mode8_room.wld (mode8_room.txt): what the view
; shows looking east through the opening and west at a plain wall, read back
; from the screen; then movement: a wall stops the camera, go_to_flag, a
; step down and a step up, and a step too high for m8_step.
; Exits with the number of the first failed check, or 0.
; expect: 0
; player: --headless --frames 40

global f
global m
global cam
global row
global kind
local lo
local hi
local cc

; Pixel checks after looking east: x, y, lowest and highest colour.
east:
    .word 160, 100, 32, 63        ; the far wall of the east room, at the horizon
    .word 160, 2, 100, 131        ; its sky (no ceiling texture)
    .word 160, 195, 64, 72        ; the west room's floor
    .word 160, 120, 32, 63        ; the step between the rooms
    .word 2, 2, 32, 63            ; the north wall, its top above the view
east_end:
west:
    .word 160, 100, 32, 63
    .word 160, 2, 32, 63          ; the near wall fills the column
    .word 160, 195, 64, 72
west_end:

function field(lo)
    pushg row
    mulk 4
    pushl lo
    add
    load
    retval
end

function check(lo, hi, cc)           ; fails with cc unless lo == hi
    pushl lo
    pushl hi
    ne
    jfalse check_ok
    push 0
    pushl cc
    callbpop exit
check_ok:
    ret
end

process main()
    push f
    push "mode8.fpg"
    callb load_fpg
    assignpop
    push "mode8_room.wld"
    pushg f
    callbpop load_wld
    push m
    push4 320, 200, 0, 0
    push 0
    callb new_map
    assignpop
    push cam
    push3 128, 128, 0
    call camera
    assignpop
    pushg cam
    push2 0, 0
    callbpop start_mode8
    frame
    frame
    push2 0, 0
    pushg m
    push4 0, 0, 320, 200
    callbpop screen_copy
    push row
    push 0
    assignpop
east_next:
    pushg row
    push (east_end - east) / 4
    lt
    jfalse east_done
    call pix
    pushg row
    addk 10
    call inrange
    pop
    push row
    postinc
    pop
    jmp east_next
east_done:
    pushg cam                     ; look west
    addk angle
    push 180000
    assignpop
    frame
    frame
    push2 0, 0
    pushg m
    push4 0, 0, 320, 200
    callbpop screen_copy
west_next:
    pushg row
    push (west_end - east) / 4
    lt
    jfalse movement
    call pix
    pushg row
    addk 10
    call inrange
    pop
    push row
    postinc
    pop
    jmp west_next

movement:
    push kind                    ; the camera walks north into the wall at y 0
    push 1
    assignpop
    frame
    pushg cam
    addk y
    load
    push2 8, 40
    call atleast
    pop
    pushg cam
    addk y
    load
    push2 12, 41
    call atmost
    pop
    pushg cam
    addk m8_wall
    load
    push2 0, 42
    call check
    pop
    push kind                    ; to flag 2, in the east room
    push 2
    assignpop
    frame
    frame
    pushg cam
    addk x
    load
    push2 400, 43
    call check
    pop
    pushg cam
    addk m8_sector
    load
    push2 1, 44
    call check
    pop
    pushg cam
    addk z
    load
    push2 16, 45
    call check
    pop
    push kind                    ; west 200 through the opening, a step down
    push 3
    assignpop
    frame
    frame
    pushg cam
    addk x
    load
    push2 200, 46
    call check
    pop
    pushg cam
    addk m8_sector
    load
    push2 0, 47
    call check
    pop
    pushg cam
    addk z
    load
    push2 16, 48                  ; the game owns falling: z stays
    call check
    pop
    push kind                    ; east 100 with step 8: the step of 16 stops it
    push 4
    assignpop
    frame
    frame
    pushg cam
    addk x
    load
    push2 256, 49
    call atmost
    pop
    pushg cam
    addk m8_sector
    load
    push2 0, 50
    call check
    pop
    pushg cam
    addk m8_nextsector
    load
    push2 1, 51
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end

; Colour at the probe of row `row` in the table after east.
function pix()
    push 0
    pushg m
    push east
    pushg row
    mulk 4
    add
    load
    push east
    pushg row
    mulk 4
    add
    addk 1
    load
    callb map_get_pixel
    retval
end

; Fails with cc unless the colour v is within the probe's range.
function inrange(lo, cc)
    pushl lo
    push east
    pushg row
    mulk 4
    add
    addk 2
    load
    lt
    jfalse inr_low_ok
    push 0
    pushl cc
    callbpop exit
inr_low_ok:
    pushl lo
    push east
    pushg row
    mulk 4
    add
    addk 3
    load
    gt
    jfalse inr_ok
    push 0
    pushl cc
    callbpop exit
inr_ok:
    ret
end

function atleast(lo, hi, cc)      ; fails with cc unless lo >= hi
    pushl lo
    pushl hi
    lt
    jfalse al_ok
    push 0
    pushl cc
    callbpop exit
al_ok:
    ret
end

function atmost(lo, hi, cc)       ; fails with cc unless lo <= hi
    pushl lo
    pushl hi
    gt
    jfalse am_ok
    push 0
    pushl cc
    callbpop exit
am_ok:
    ret
end

; The camera: a mode-8 process; `kind` makes it move once.
process camera(x, y, angle)
    pushladdr ctype
    push 3
    assignpop
    pushladdr height
    push 64
    assignpop
    pushladdr radius
    push 8
    assignpop
cam_loop:
    pushg kind
    push 1
    eq
    jfalse cam_2
    push2 90000, 200
    callbpop x_advance
    jmp cam_done
cam_2:
    pushg kind
    push 2
    eq
    jfalse cam_3
    push 2
    callbpop go_to_flag
    jmp cam_done
cam_3:
    pushg kind
    push 3
    eq
    jfalse cam_4
    push2 180000, 200
    callbpop x_advance
    jmp cam_done
cam_4:
    pushg kind
    push 4
    eq
    jfalse cam_done
    pushladdr m8_step
    push 8
    assignpop
    pushladdr z
    push 0
    assignpop
    push2 0, 100
    callbpop x_advance
cam_done:
    push kind
    push 0
    assignpop
    frame
    jmp cam_loop
end
