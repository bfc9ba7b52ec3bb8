; The graphic built-ins end to end, in the directory of the files made by
; deraz-kit: palettes, collections, maps from MAP and PCX files, fonts, map
; codes in rotation, unloading, and errors that the game ignores.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
string nm = "GFX\\HERO.FPG"

process main()
    push "game.pal"
    callb load_pal
    push2 1, 1
    call check
    pop
    push nm                       ; found as hero.fpg
    callb load_fpg
    push2 0, 2
    call check
    pop
    push nm                       ; the lookup turned the back-slash round
    push "GFX/HERO.FPG"
    streq
    push2 1, 13
    call check
    pop
    push "hero.map"
    callb load_map
    push2 1000, 3
    call check
    pop
    push "PCX\\hero.pcx"
    callb load_pcx
    push2 1001, 4
    call check
    pop
    push "font.fnt"
    callb load_fnt
    push2 1, 5
    call check
    pop
    push 1000
    callb unload_map
    push2 1000, 6
    call check
    pop
    push 5
    push2 2, 0
    push2 0, 7
    callb new_map                 ; after 1001, not the freed 1000
    push2 1002, 7
    call check
    pop
    push 155
    callbpop ignore_error
    push 10
    push2 10, 10
    push2 0, 3
    callb new_map                 ; centre outside: error 155 ignored, result 0
    push2 0, 8
    call check
    pop
    push 106
    callbpop ignore_error
    push "game.pal"
    callb load_fpg                ; not a collection
    push2 0, 9
    call check
    pop
    push 0
    callb unload_fpg
    push2 0, 10
    call check
    pop
    push 1
    callb unload_fnt
    push2 1, 11
    call check
    pop
    push "hero.pcx"
    callb load_screen             ; drawn on the background, then dropped
    push2 0, 14
    call check
    pop
    push 1
    push2 1, 0
    push2 0, 0
    callb new_map                 ; the code the screen used is free again
    push2 1003, 15
    call check
    pop
    push "game.pal"
    callb force_pal
    push2 1, 12
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end
