; Graphics stamped into the background with xput, read back with get_pixel:
; where a 16x16 graphic lands at (100,100) plain, mirrored either way, at
; size 50 (also mirrored) and 0, turned a quarter, and drawn translucently.
; Each row of the table below draws one graphic on a cleared background and
; reads one pixel; the program exits with the number of the first row that
; reads wrong, or 0. Graphics (sprite.fpg): 1 a 16x16 grid whose pixel at
; column c, row r has colour 16 r + c (0,0 is a hole); 2 four 8x8 quarters
; coloured 1 2 / 3 4; 3 an 8x8 block of colour 1; 5 and 6 the grid with
; point 0 at (0xFFFF, 3) and at (2, 1). In sprite.pal colour k + 4
; is exactly halfway between colour k (1..4) and black.
; expect: 0
; player: --headless --frames 5

global f                          ; the collection
global row                        ; the table row being checked
local fj

; Each row: graph drawn first at (100,100) as it is (0: none), then graph,
; x, y, angle, size, flags given to xput, then the pixel read and its colour.
cases:
    .word 0, 1, 100, 100, 0, 100, 0, 93, 92, 1    ; plain: top row starts at x 92 (92,92 is the hole)
    .word 0, 1, 100, 100, 0, 100, 0, 107, 92, 15    ; plain: right column at x 107
    .word 0, 1, 100, 100, 0, 100, 0, 92, 107, 240    ; plain: bottom-left corner at (92,107)
    .word 0, 1, 100, 100, 0, 100, 0, 107, 107, 255
    .word 0, 1, 100, 100, 0, 100, 0, 100, 100, 136    ; plain: source (8,8) on the centre
    .word 0, 1, 100, 100, 0, 100, 0, 91, 100, 0    ; plain: nothing left of 92
    .word 0, 1, 100, 100, 0, 100, 0, 108, 100, 0    ; plain: nothing right of 107
    .word 0, 1, 100, 100, 0, 100, 0, 100, 91, 0
    .word 0, 1, 100, 100, 0, 100, 0, 100, 108, 0
    .word 0, 1, 100, 100, 0, 100, 1, 93, 100, 143    ; mirrored: covers 93..108, column 15 first
    .word 0, 1, 100, 100, 0, 100, 1, 108, 100, 128    ; mirrored: column 0 at 108
    .word 0, 1, 100, 100, 0, 100, 1, 100, 100, 136    ; mirrored: the centre column stays at x 100
    .word 0, 1, 100, 100, 0, 100, 1, 92, 100, 0
    .word 0, 1, 100, 100, 0, 100, 1, 109, 100, 0
    .word 0, 1, 100, 100, 0, 100, 2, 100, 93, 248    ; upside down: covers 93..108, row 15 first
    .word 0, 1, 100, 100, 0, 100, 2, 100, 108, 8
    .word 0, 1, 100, 100, 0, 100, 3, 93, 93, 255    ; both mirrors
    .word 0, 1, 100, 100, 0, 50, 0, 97, 96, 2    ; size 50: 8x8 at 96..103, every second pixel from 0
    .word 0, 1, 100, 100, 0, 50, 0, 103, 103, 238
    .word 0, 1, 100, 100, 0, 50, 0, 96, 103, 224
    .word 0, 1, 100, 100, 0, 50, 0, 100, 100, 136
    .word 0, 1, 100, 100, 0, 50, 0, 95, 100, 0
    .word 0, 1, 100, 100, 0, 50, 0, 104, 100, 0
    .word 0, 1, 100, 100, 0, 50, 0, 100, 104, 0
    .word 0, 1, 100, 100, 0, 50, 1, 97, 100, 143    ; size 50 mirrored: 97..104 from column 15 down by 2
    .word 0, 1, 100, 100, 0, 50, 1, 104, 100, 129
    .word 0, 1, 100, 100, 0, 50, 1, 96, 100, 0
    .word 0, 1, 100, 100, 0, 50, 1, 105, 100, 0
    .word 0, 1, 100, 100, 0, 0, 0, 100, 100, 0    ; size 0 paints nothing
    .word 0, 5, 100, 100, 0, 100, 0, 93, 92, 1    ; point 0 with x 0xFFFF: centred as if it had none
    .word 0, 5, 100, 100, 0, 100, 0, 107, 107, 255
    .word 0, 6, 100, 100, 0, 100, 0, 100, 100, 18    ; point 0 at (2,1) lands on (100,100)
    .word 0, 6, 100, 100, 0, 100, 0, 97, 99, 0
    .word 0, 6, 100, 100, 0, 100, 0, 113, 114, 255
    .word 0, 6, 100, 100, 0, 100, 0, 114, 100, 0
    .word 0, 2, 100, 100, 0, 100, 0, 95, 95, 1    ; quarters unturned
    .word 0, 2, 100, 100, 90000, 100, 0, 95, 95, 2    ; a quarter turn counter-clockwise: top-right goes top-left
    .word 0, 2, 100, 100, 90000, 100, 0, 105, 95, 4
    .word 0, 2, 100, 100, 90000, 100, 0, 105, 105, 3
    .word 0, 2, 100, 100, 90000, 100, 0, 95, 105, 1
    .word 0, 2, 100, 100, 90000, 100, 0, 100, 89, 0
    .word 0, 2, 100, 100, 90000, 100, 0, 111, 100, 0
    .word 0, 2, 100, 100, 0, 100, 4, 95, 95, 5    ; translucent over colour 0: halfway to black
    .word 0, 2, 100, 100, 0, 100, 4, 105, 95, 6
    .word 0, 2, 100, 100, 0, 100, 4, 95, 105, 7
    .word 0, 2, 100, 100, 0, 100, 4, 105, 105, 8
    .word 3, 1, 108, 108, 0, 100, 4, 100, 100, 1    ; translucent source colour 0 leaves colour 1 as it was
    .word 3, 1, 108, 108, 0, 100, 0, 100, 100, 1    ; and so does the opaque hole
    .word 3, 1, 108, 108, 0, 100, 0, 100, 101, 16    ; the opaque grid covers the rest
cases_end:

; field(fj): word fj of the current row.
function field(fj)
    push cases
    pushg row
    mulk 10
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
next:
    pushg row
    push (cases_end - cases) / 10
    lt
    jfalse done
    callbpop clear_screen
    push 0
    call field
    jfalse drawn_under
    pushg f
    push 0
    call field
    push2 100, 100
    callbpop put
drawn_under:
    pushg f                       ; xput(f, graph, x, y, angle, size, flags, 0)
    push 1
    call field
    push 2
    call field
    push 3
    call field
    push 4
    call field
    push 5
    call field
    push 6
    call field
    push 0
    callbpop xput
    push 7                        ; get_pixel(px, py) == colour?
    call field
    push 8
    call field
    callb get_pixel
    push 9
    call field
    eq
    jfalse wrong
    push row
    postinc
    pop
    jmp next
wrong:
    push 0
    pushg row
    addk 1
    callbpop exit
done:
    push2 0, 0
    callbpop exit
    frame
    jmp done
end
