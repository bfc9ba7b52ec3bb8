; Processes painted by the frame cycle, read back from the next frame's
; picture: screen_copy copies the whole screen into a new 320x200 map and
; map_get_pixel reads it. Checks a direction table (4, 10, 11, -12, 13) at
; several angles, with what the painting writes back into the records, paint
; order at equal depth (table order, not start order) and at greater depth,
; and a mirrored process graphic.
; Exits with the number of the first failed check, or 0.
; Graphics (sprite.fpg): 1 the 16x16 grid (pixel c, r has colour 16 r + c);
; 3 and 4 8x8 blocks of colours 1 and 2; 10..13 4x4 markers whose column 0
; has the colour of their code and the rest colour 20.
; expect: 0
; player: --headless --frames 10

global f                          ; the collection
global m                          ; the map the screen is copied into
global row
global dirtab[] = 4, 10, 11, -12, 13
global d1                         ; the direction-table processes
global d2
global d3
global d4
global ga                         ; the blocks at equal depth
global gb
global gc
local fj
.include "check.inc"

; Pixel checks of the copied screen: x, y, colour.
probes:
    .word 62, 50, 12              ; angle 180000: sector 2, graph 12 mirrored over 59..62
    .word 59, 50, 20
    .word 58, 50, 0
    .word 63, 50, 0
    .word 98, 50, 10              ; angle 350000: sector 0, graph 10 over 98..101
    .word 101, 50, 20
    .word 138, 50, 10             ; angle 360000: sector 0
    .word 178, 50, 13             ; angle -90000 is 270000: sector 3
    .word 100, 150, 2             ; equal z: the later process in the table is in front,
                                  ; not the one started last
    .word 97, 150, 2
    .word 102, 150, 2             ; greater z is behind, though started last
    .word 106, 150, 1
    .word 193, 120, 143           ; a mirrored process covers 193..208, row 8 at y 120
    .word 208, 120, 128
    .word 200, 120, 136
    .word 192, 120, 0
    .word 209, 120, 0
probes_end:

function field(fj)
    push probes
    pushg row
    mulk 3
    add
    pushl fj
    add
    load
    retval
end

process main()
    push "sprite.pal"
    callbpop load_pal
    push f
    push "sprite.fpg"
    callb load_fpg
    assignpop
    push m
    push4 320, 200, 0, 0
    push 0
    callb new_map
    assignpop

    push d1
    push3 60, 50, 180000
    call dirp
    assignpop
    push d2
    push3 100, 50, 350000
    call dirp
    assignpop
    push d3
    push3 140, 50, 360000
    call dirp
    assignpop
    push d4
    push3 180, 50, -90000
    call dirp
    assignpop
    push ga                       ; block(x, y, z, graph, flags): a block that
    push4 100, 150, 0, 3          ; leaves a free slot ahead of the others,
    push 0
    call block
    assignpop
    push gb                       ; colour 2 at z 0,
    push4 100, 150, 0, 4
    push 0
    call block
    assignpop
    push4 104, 150, 1, 3          ; then colour 1 deeper, over 100..107
    push 0
    call block
    pop
    push4 200, 120, 0, 1          ; the grid, mirrored
    push 1
    call block
    pop
    frame
    pushg ga                      ; signal(ga, kill): its slot is free next frame
    push 0
    callbpop signal
    frame
    push gc                       ; colour 1 at z 0 again, started after colour 2
    push4 100, 150, 0, 3          ; but in the freed slot, ahead of it in the table
    push 0
    call block
    assignpop
    pushg gc
    pushg gb
    lt
    push2 1, 55
    call check
    pop
    frame                         ; the frame above is painted at its end

    push2 0, 0                    ; screen_copy(0, 0, m, 0, 0, 320, 200)
    pushg m
    push4 0, 0, 320, 200
    callbpop screen_copy
next:
    pushg row
    push (probes_end - probes) / 3
    lt
    jfalse records
    push 0
    pushg m
    push 0
    call field
    push 1
    call field
    callb map_get_pixel
    push 2
    call field
    pushg row
    addk 1
    call check
    pop
    push row
    postinc
    pop
    jmp next

records:                          ; what the direction table wrote back
    pushg d1
    addk graph
    load
    push2 12, 50
    call check
    pop
    pushg d1
    addk flags
    load
    push2 1, 51
    call check
    pop
    pushg d2
    addk graph
    load
    push2 10, 52
    call check
    pop
    pushg d3
    addk angle
    load
    push2 0, 53
    call check
    pop
    pushg d4
    addk angle
    load
    push2 270000, 54
    call check
    pop
    push2 0, 0
    callbpop exit
    frame
    jmp records
end

; A process choosing its graph by angle through dirtab.
process dirp(x, y, angle)
    pushladdr file
    pushg f
    assignpop
    pushladdr xgraph
    push dirtab
    assignpop
stay:
    frame
    jmp stay
end

; A process showing graph at (x, y) with depth z and flags.
process block(x, y, z, graph, flags)
    pushladdr file
    pushg f
    assignpop
rest:
    frame
    jmp rest
end
