; Sounds, a song and animations end to end over SDL's dummy audio driver, in
; the directory of the files made by deraz-kit: a WAV effect and a raw PCM
; effect play, change and stop; a one-shot effect halts by itself while a
; looping one goes on; a module song plays and stops; an FLI and an FLC
; animation play their six frames into the background at (10, 20).
; expect: 0
; player: --headless --frames 200000

local ca
local cb
local cc
global wav
global pcm
global cwav
global cpcm
global tune
global n

function check(ca, cb, cc)
    pushl ca
    pushl cb
    ne
    jfalse check_ok
    push 0
    pushl cc
    callbpop exit
check_ok:
    ret
end

; Plays `name` placed at (10, 20): six frames, then 0; the background shows
; the sweeping bar of the last frame (colour 205 at x = 10 + 40).
function anim(ca)
    pushl ca
    push2 10, 20
    callb start_fli
    push2 6, 30
    call check
    pop
    push n
    push 0
    assignpop
anim_next:
    callb frame_fli
    pushg n
    push 1
    add
    push 31
    call check
    pop
    push n
    preinc
    pop
    pushg n
    push 6
    lt
    jfalse anim_done
    jmp anim_next
anim_done:
    callb frame_fli
    push2 0, 32
    call check
    pop
    push2 50, 20
    callb get_pixel
    push2 205, 33
    call check
    pop
    push2 10, 20
    callb get_pixel
    push2 1, 34
    call check
    pop
    callb end_fli
    push2 0, 35
    call check
    pop
    ret
end

process main()
    push wav
    push2 "beep.wav", 0
    callb load_wav
    assignpop
    pushg wav
    push2 0, 1
    call check
    pop
    push pcm
    push2 "raw.pcm", 1
    callb load_pcm
    assignpop
    pushg pcm
    push2 1, 2
    call check
    pop
    push cpcm                     ; the looping one
    pushg pcm
    push2 256, 256
    callb sound
    assignpop
    push cwav                     ; the one-shot, twice as fast
    pushg wav
    push2 256, 512
    callb sound
    assignpop
    pushg cwav
    pushg cpcm
    ne
    push2 1, 3
    call check
    pop
    pushg cwav
    callb is_playing_sound
    push2 1, 4
    call check
    pop
    pushg cpcm
    push2 300, 300
    callb change_sound
    pushg cpcm
    push 5
    call check
    pop
wait_wav:                         ; the one-shot halts by itself
    frame
    pushg cwav
    callb is_playing_sound
    jfalse wav_done
    jmp wait_wav
wav_done:
    pushg cpcm
    callb is_playing_sound
    push2 1, 6                    ; the looping one goes on
    call check
    pop
    pushg cpcm
    callb stop_sound
    push2 0, 7
    call check
    pop
    pushg cpcm
    callb is_playing_sound
    push2 0, 8
    call check
    pop

    push tune
    push2 "tune.mod", 1
    callb load_song
    assignpop
    pushg tune
    push2 0, 10
    call check
    pop
    pushg tune
    callb song
    pushg tune
    push 11
    call check
    pop
    callb is_playing_song
    push2 1, 12
    call check
    pop
    push 99
    callb song                    ; nothing there: the tune plays on
    pop
    callb is_playing_song
    push2 1, 13
    call check
    pop
    callb stop_song
    pop
    callb is_playing_song
    push2 0, 14
    call check
    pop
    push2 "missing.mod", 0        ; error 167, ignored
    push 167
    callbpop ignore_error
    callb load_song
    push2 -1, 15
    call check
    pop

    push "anim.fli"
    call anim
    pop
    push "anim.flc"
    call anim
    pop
    push2 0, 0
    callbpop exit
    ret
end
