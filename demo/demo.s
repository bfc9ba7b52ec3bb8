; The bundled demo: a night landscape stamped into the background with
; put_screen and xput, a carousel of balls turning in depth (nearer balls
; lower, bigger and in front, farther ones translucent), stars bouncing and
; spinning, rings drifting up through the scene, rockets flying figures of
; eight that pick their picture by heading, a title and a score (the stars'
; bounces) and the rockets' hits in the demo's own font over a translucent
; band, stars knocked back when a rocket touches them (collision) and
; swelling under the pointer, a translucent glow following the pointer (a
; drawing), the mouse pointer as a graphic, all behind a slow palette
; fade-in. Every process takes z from its screen y, so lower means nearer. Runs until the window is closed.
; Files (from the start directory): demo.pal, demo.fnt and demo.fpg, codes:
; 1 background, 2 ball, 3 star, 4 ring, 5 planet, 6 pointer, 7..11 a rocket
; facing east, north-east, north, south and south-east. Sound and the
; opening animation: demo.mod, bounce.wav, hit.wav, engine.wav, intro.fli.
.maxprocs 64

global f = 0                      ; the collection's file number
global t = 0                      ; frames shown so far
global i = 0                      ; loop counter of main
global fnt = 0                    ; the demo's font
global bounces = 0                ; the score: stars bounced off the edges so far
global hits = 0                   ; stars knocked back by a rocket so far
global glow = 0                   ; handle of the translucent glow under the pointer
global tint = 0                   ; colour of the title band and the glow
; The rockets' angle-to-graph table: eight sectors from east, counter-
; clockwise; the western ones are eastern pictures mirrored.
global rocket_dirs[] = 8, 7, 8, 9, -8, -7, -11, 10, 11
local ph                          ; phase: angle or frame offset of a process
local dx
local dy
local cool                        ; frames before a star can be knocked again

process main()
    push4 0, 0, 0, 64             ; black at once; the fade-in comes below
    callbpop fade
    frame                         ; the opening animation, once black
    push "intro.fli"
    push2 80, 50
    callbpop start_fli
intro:
    callb frame_fli               ; 0 after the last frame (conditions test bit 0)
    push 0
    ne
    jfalse intro_done
    frame
    jmp intro
intro_done:
    callbpop end_fli
    push "demo.pal"
    callbpop load_pal
    push f
    push "demo.fpg"
    callb load_fpg
    assignpop

    ; The background: the landscape, a planet with a translucent ring, and a
    ; few small stars turned and scaled.
    pushg f
    push 1
    callbpop put_screen
    pushg f
    push3 5, 262, 62
    callbpop put
    pushg f
    push4 4, 262, 62, 20000
    push3 190, 4, 0
    callbpop xput
    push i
    push 0
    assignpop
decor:
    pushg i
    push 9
    lt
    jfalse decor_done
    pushg f                       ; xput(f, 3, 20 + 29 i, 18 + (i * 37) % 70, i * 17000, 25 + 5 * (i % 4), 0, 0)
    push 3
    pushg i
    mulk 29
    addk 20
    pushg i
    mulk 37
    push 70
    mod
    addk 18
    pushg i
    mulk 17000
    pushg i
    push 4
    mod
    mulk 5
    addk 25
    push2 0, 0
    callbpop xput
    push i
    postinc
    pop
    jmp decor
decor_done:

    push fnt                      ; the title and the score, in the demo's font
    push "demo.fnt"
    callb load_fnt
    assignpop
    pushg fnt
    push3 5, 4, 0
    push "DERAZ"
    callbpop write
    pushg fnt
    push3 226, 4, 2
    push "BOUNCES:"
    callbpop write
    pushg fnt
    push3 230, 4, 0
    push bounces
    callbpop write_int
    pushg fnt
    push3 226, 22, 2              ; a line below BOUNCES: the font is 16 pixels tall
    push "HITS:"
    callbpop write
    pushg fnt
    push3 230, 22, 0
    push hits
    callbpop write_int

    push tint                     ; a translucent band behind the texts and a
    push3 20, 40, 63              ; glow that follows the pointer
    callb find_color
    assignpop
    push 3                        ; draw(filled box, colour, opacity, region, box)
    pushg tint
    push2 6, 0
    push4 0, 0, 319, 39
    callbpop draw
    push glow
    push 5
    pushg tint
    push2 5, 0
    push4 136, 76, 184, 124
    callb draw
    assignpop

    push mouse.file               ; the pointer: graphic 6, its tip on the hot spot
    pushg f
    assignpop
    push mouse.graph
    push 6
    assignpop
    push mouse.z
    push -1000
    assignpop

    push i                        ; the carousel: 16 balls a sixteenth of a turn apart
    push 0
    assignpop
carousel:
    pushg i
    push 16
    lt
    jfalse carousel_done
    pushg i
    mulk 22500
    call orbiter
    pop
    push i
    postinc
    pop
    jmp carousel
carousel_done:

    push i                        ; ten stars: star(x, y, dx, dy, phase)
    push 0
    assignpop
stars:
    pushg i
    push 10
    lt
    jfalse stars_done
    pushg i
    mulk 31
    addk 12
    pushg i
    mulk 53
    push 150
    mod
    addk 10
    pushg i
    push 5
    mod
    subk 2
    pushg i
    push 2
    mod
    mulk 2
    subk 1
    pushg i
    mulk 36000
    call star
    pop
    push i
    postinc
    pop
    jmp stars
stars_done:

    push i                        ; eight rings rising from below the hills
    push 0
    assignpop
rings:
    pushg i
    push 8
    lt
    jfalse rings_done
    pushg i
    mulk 40
    addk 20
    pushg i
    mulk 29
    call bubble
    pop
    push i
    postinc
    pop
    jmp rings
rings_done:

    push4 1600, 950, 90000, 3000  ; three rockets: rocket(x, y, heading, turn),
    call rocket                   ; positions in tenths of a pixel
    pop
    push4 900, 1200, 270000, 4500
    call rocket
    pop
    push4 2300, 600, 90000, -5000
    call rocket
    pop
    call soundtrack               ; the tune and the sound effects
    pop

    push4 100, 100, 100, 1        ; the fade-in: one step a frame, 64 frames
    callbpop fade
    push restore_type             ; the glow is a drawing, and drawings leave no
    push 1                        ; boxes to restore: restore the whole screen
    assignpop                     ; every frame
idle:
    push t
    postinc
    pop
    pushg glow                    ; the glow follows the pointer
    pushg tint
    push 5
    pushg mouse.x
    subk 24
    pushg mouse.y
    subk 24
    pushg mouse.x
    addk 24
    pushg mouse.y
    addk 24
    callbpop move_draw
    frame
    jmp idle
end

; A ball of the carousel at phase ph: it goes round an ellipse; its depth d
; (-30 far .. 30 near) sets y, z and size, and the far half is translucent.
process orbiter(ph)
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 2
    assignpop
turn:
    pushladdr x                   ; x = 160 + get_distx(ph + 1500 t, 120)
    pushl ph
    pushg t
    mulk 1500
    add
    push 120
    callb get_distx
    addk 160
    assignpop
    pushladdr dy                  ; d = -get_disty(ph + 1500 t, 30), nearer when positive
    pushl ph
    pushg t
    mulk 1500
    add
    push 30
    callb get_disty
    neg
    assignpop
    pushladdr y                   ; y = 92 + d
    pushl dy
    addk 92
    assignpop
    pushladdr z                   ; z = -d: the nearer, the later painted
    pushl dy
    neg
    assignpop
    pushladdr size                ; size = 100 + 4 d / 3
    pushl dy
    mulk 4
    push 3
    quot
    addk 100
    assignpop
    pushladdr flags               ; translucent while in the far half
    pushl dy
    push -8
    lt
    mulk 4
    assignpop
    frame
    jmp turn
end

; A star bouncing inside the sky, spinning, its size breathing with phase ph.
process star(x, y, dx, dy, ph)
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 3
    assignpop
fly:
    pushladdr x
    pushl x
    pushl dx
    add
    assignpop
    pushl x
    push 8
    lt
    pushl x
    push 312
    gt
    or
    jfalse x_inside
    pushladdr dx
    pushl dx
    neg
    assignpop
    push bounces
    postinc
    pop
x_inside:
    pushladdr y
    pushl y
    pushl dy
    add
    assignpop
    pushl y
    push 8
    lt
    pushl y
    push 170
    gt
    or
    jfalse y_inside
    pushladdr dy
    pushl dy
    neg
    assignpop
    push bounces
    postinc
    pop
y_inside:
    pushladdr z                   ; z = 92 - y, the carousel's rule
    push 92
    pushl y
    sub
    assignpop
    pushladdr angle
    pushl angle
    addk 7000
    push 360000
    mod
    assignpop
    pushladdr size                ; size = 70 + get_distx(ph + 4000 t, 40)
    pushl ph
    pushg t
    mulk 4000
    add
    push 40
    callb get_distx
    addk 70
    assignpop
    pushl cool                    ; a rocket touching the star knocks it back
    push 0
    gt
    jfalse may_hit
    pushladdr cool
    pushl cool
    subk 1
    assignpop
    jmp no_hit
may_hit:
    push type rocket
    callb collision
    jfalse no_hit
    pushladdr dx
    pushl dx
    neg
    assignpop
    pushladdr dy
    pushl dy
    neg
    assignpop
    pushladdr cool
    push 20
    assignpop
    push hits
    postinc
    pop
no_hit:
    push 0                        ; under the pointer a star swells
    callb collision
    jfalse no_mouse
    pushladdr size
    pushl size
    addk 60
    assignpop
no_mouse:
    frame
    jmp fly
end

; A translucent ring rising from below the hills, swaying and turning, and
; starting again at the bottom when it leaves the top; ph staggers the rise.
process bubble(dx, ph)
    pushladdr file
    pushg f
    assignpop
    pushladdr graph
    push 4
    assignpop
    pushladdr flags
    push 4
    assignpop
rise:
    pushladdr y                   ; y = 230 - (t + 5 ph) % 260
    push 230
    pushg t
    pushl ph
    mulk 5
    add
    push 260
    mod
    sub
    assignpop
    pushladdr x                   ; x = dx + get_distx(9000 (t + ph), 18)
    pushl dx
    pushg t
    pushl ph
    add
    mulk 9000
    push 18
    callb get_distx
    add
    assignpop
    pushladdr z
    push 92
    pushl y
    sub
    assignpop
    pushladdr angle
    pushl angle
    subk 4000
    assignpop
    pushladdr size                ; size grows as it rises: 40 + (230 - y) / 4
    push 230
    pushl y
    sub
    push 4
    quot
    addk 40
    assignpop
    frame
    jmp rise
end

; A rocket flying at 3 pixels a frame, turning by dx each frame and, after
; each whole turn, the other way: figures of eight. Its angle picks its
; picture; it keeps its position in tenths of a pixel (resolution 10).
process rocket(x, y, angle, dx)
    pushladdr file
    pushg f
    assignpop
    pushladdr xgraph
    push rocket_dirs
    assignpop
    pushladdr resolution
    push 10
    assignpop
    pushladdr ph                  ; frames of a whole turn: 360000 / |dx|
    push 360000
    pushl dx
    callb abs
    quot
    assignpop
fly_on:
    pushladdr x
    pushl x
    pushl angle
    push 30
    callb get_distx
    add
    assignpop
    pushladdr y
    pushl y
    pushl angle
    push 30
    callb get_disty
    add
    assignpop
    pushladdr z                   ; z = 92 - y / 10
    push 92
    pushl y
    push 10
    quot
    sub
    assignpop
    pushladdr angle
    pushl angle
    pushl dx
    add
    assignpop
    pushl dy                      ; dy counts the frames of the current turn
    addk 1
    pushl ph
    lt
    jfalse turn_over
    pushladdr dy
    pushl dy
    addk 1
    assignpop
    jmp flown
turn_over:
    pushladdr dy
    push 0
    assignpop
    pushladdr dx
    pushl dx
    neg
    assignpop
flown:
    frame
    jmp fly_on
end

; The sound: the tune loops; each bounce chirps higher as the score climbs,
; each hit crashes at a pitch of its own, and the first rocket's engine hums
; higher as it climbs and lower as it dives (its heading sets the frequency).
global tune = 0
global fx_bounce = 0
global fx_hit = 0
global fx_engine = 0
global engine_ch = 0
global heard_b = 0                ; bounces and hits already sounded
global heard_h = 0
global lead = 0                   ; the rocket whose engine is heard

process soundtrack()
    push tune
    push2 "demo.mod", 1
    callb load_song
    assignpop
    pushg tune
    callbpop song
    push fx_bounce
    push2 "bounce.wav", 0
    callb load_wav
    assignpop
    push fx_hit
    push2 "hit.wav", 0
    callb load_wav
    assignpop
    push fx_engine
    push2 "engine.wav", 1
    callb load_wav
    assignpop
    push lead
    push type rocket
    callb get_id
    assignpop
    push engine_ch
    pushg fx_engine
    push2 60, 256
    callb sound
    assignpop
listen:
    pushg bounces
    pushg heard_b
    ne
    jfalse bounce_heard
    push heard_b
    pushg bounces
    assignpop
    pushg fx_bounce               ; freq 256 .. 620 as the score climbs
    push 160
    pushg bounces
    push 14
    mod
    mulk 28
    addk 256
    callbpop sound
bounce_heard:
    pushg hits
    pushg heard_h
    ne
    jfalse hit_heard
    push heard_h
    pushg hits
    assignpop
    pushg fx_hit                  ; freq 160 .. 400, a different crash each time
    push 300
    pushg hits
    push 4
    mod
    mulk 80
    addk 160
    callbpop sound
hit_heard:
    pushg engine_ch               ; freq 256 - get_disty(heading, 110): 146 .. 366
    push 60
    push 256
    pushg lead
    addk angle
    load
    push 110
    callb get_disty
    sub
    callbpop change_sound
    frame
    jmp listen
end
