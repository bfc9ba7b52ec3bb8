; A collection that lies only in the packfile made for this image by
; `deraz-kit pack` loads; one in no packfile and on no disk does not.
; expect: 0
; player: --headless --frames 5

.include "check.inc"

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
