; The game of the single-file tests: loads a palette, a collection and a map
; that its archive holds and reports through its exit code what it found.
;   1..9   a check failed (the code names it)
;   60     every file as archived, no game arguments
;   +2     the game arguments were exactly "alpha" and "beta"
;   +5     HERO.FPG was the 8x8 collection (other.png), not the archived one
.maxprocs 4

global src = 0                    ; +5 when the collection was the loose 8x8 one
local a
local b
local code

; fail(code) when a != b.
function check(a, b, code)
    pushl a
    pushl b
    ne
    jfalse check_ok
    push 0
    pushl code
    callbpop exit
check_ok:
    ret
end

process main()
    push "game.pal"
    callb load_pal
    push2 1, 1
    call check
    pop
    push "GFX\\HERO.FPG"          ; the archive holds it as hero.fpg
    callb load_fpg
    push2 0, 2
    call check
    pop
    push3 0, 1, 0                 ; width of graph 1: 16 archived, 8 loose
    callb graphic_info
    push 8
    eq
    jfalse archived
    push src
    push 5
    assignpop
    push4 0, 1, 5, 3              ; other.png: row 3, column 5 is colour 30
    callb map_get_pixel
    push2 30, 3
    call check
    pop
    jmp the_map
archived:
    push3 0, 1, 0
    callb graphic_info
    push2 16, 4
    call check
    pop
    push4 0, 1, 5, 3              ; hero.png: colour 16 * y + x
    callb map_get_pixel
    push2 53, 3
    call check
    pop
    push3 0, 1, 2                 ; its first control point
    callb graphic_info
    push2 8, 4
    call check
    pop
the_map:
    push "MAPS\\HERO.MAP"         ; no HERO.MAP at the archive's root: map/hero.map
    callb load_map
    push2 1000, 5
    call check
    pop
    push3 0, 1000, 1
    callb graphic_info
    push2 12, 6
    call check
    pop
    push3 0, 1000, 2              ; the point given to deraz-kit map
    callb graphic_info
    push2 3, 6
    call check
    pop
    push4 0, 1000, 15, 11
    callb map_get_pixel
    push2 191, 7
    call check
    pop
    pushg argc
    push 0
    eq
    jfalse with_args
    push 0
    pushg src
    addk 60
    callbpop exit
with_args:
    pushg argc
    push2 2, 8
    call check
    pop
    pushg argv[0]
    push "alpha"
    streq
    push2 1, 9
    call check
    pop
    pushg argv[1]
    push "beta"
    streq
    push2 1, 9
    call check
    pop
    push 0
    pushg src
    addk 62
    callbpop exit
    ret
end
