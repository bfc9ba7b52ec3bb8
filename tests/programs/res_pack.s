; A collection that lies only in the packfile made for this image by
; `deraz-kit pack` loads; one in no packfile and on no disk does not.
; expect: 0
; player: --headless --frames 5

local ca
local cb
local cc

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

process main()
    push "GFX\\PACKED.FPG"
    callb load_fpg
    push2 0, 1
    call check
    pop
    push 105
    callbpop ignore_error
    push "gfx\\unpacked.fpg"
    callb load_fpg
    push2 0, 2
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end
