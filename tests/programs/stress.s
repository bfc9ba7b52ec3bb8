; Hundreds of processes calling functions, spawning and killing each other
; for 100 frames; the checksum of everything they did is the exit code, so
; any change of order or arithmetic shows. (Headless runs are reproducible.)
; expect: 51
; player: --headless --frames 1000
.maxprocs 2000

local ca
local seed = 1
global sum
global frames
global spawned

; A function that sometimes spans a frame before answering.
function mix(ca)
    pushl ca
    push 3
    and
    jfalse mix_now
    frame
mix_now:
    pushl ca
    mulk 1103515245
    addk 12345
    retval
end

process worker(seed)
work:
    push sum                    ; sum = sum * 31 + mix(seed) + id
    pushg sum
    mulk 31
    pushl seed
    call mix
    add
    pushid
    add
    assignpop
    pushladdr seed
    pushl seed
    call mix
    assignpop
    pushl seed                  ; one in 16 turns spawns a sibling (bounded)
    push 15
    and
    jfalse spawn
    jmp rest
spawn:
    pushg spawned
    push 400
    lt
    jfalse rest
    push spawned
    postinc
    pop
    pushl seed
    call worker
    pop
    pushl seed                  ; ... and one in 64 seeds ends itself
    push 63
    and
    jfalse die
rest:
    frame
    jmp work
die:
    ret
end

process main()
    pushladdr priority
    push -1
    assignpop
    push ca
    pop
start:
    pushladdr ca
    postinc
    call worker
    pop
    pushl ca
    push 300
    lt
    jfalse go
    jmp start
go:
    push frames
    preinc
    push 100
    ge
    jfalse next
    push 0
    pushg sum
    push 127
    and
    callbpop exit
next:
    frame
    jmp go
end
