; The file built-ins as a game sees them, in a scratch directory of its own:
; a stream written, closed and read back through another spelling of its
; name, save and load, the directory listing in byte order, file
; information, scrambling and compression of the files, and a bad mode.
; expect: 0
; player: --headless --frames 5

.include "check.inc"
global h
global buf[4] = 11, 22, 33, 44
global back[4]

; back[0..3] must equal buf[0..3]; code cc otherwise.
function same(cc)
    pushg back[0]
    push 11
    pushl cc
    call check
    pop
    pushg back[3]
    push 44
    pushl cc
    call check
    ret
end

process main()
    push unit_size                ; units of a word
    push 4
    assignpop
    push "scratch/sub/"
    callbpop mkdir
    push "scratch"
    callb chdir
    push2 1, 1
    call check
    pop
    push "*"                      ; whatever an earlier run left
    callbpop remove

    push2 "notes.dat", "w"        ; a stream written and closed
    callb fopen
    push2 1, 2
    call check
    pop
    push h
    push 1
    assignpop
    push2 buf, 4
    pushg h
    callb fwrite
    push2 1, 3
    call check
    pop
    pushg h
    callb fclose
    push2 1, 4
    call check
    pop

    push2 "NOTES.DAT", "r"        ; read back: found in lower case
    callb fopen
    push2 1, 5
    call check
    pop
    push 1
    callb filelength
    push2 4, 6
    call check
    pop
    push2 back, 4
    push 1
    callb fread
    push2 1, 7
    call check
    pop
    push 7
    call same
    pop
    push 1
    callb ftell
    push2 4, 8
    call check
    pop
    push 0                        ; fclose(0) closes everything
    callb fclose
    push2 0, 9
    call check
    pop

    push "a.txt"                  ; save and load
    push2 buf, 4
    callbpop save
    push "B.TXT"
    push2 buf, 1
    callbpop save
    push back
    push 0
    assignpop
    push "a.txt"
    push back
    callbpop load
    push 10
    call same
    pop

    push2 "*.txt", 0              ; listed in byte order: B.TXT first
    callb get_dirinfo
    push2 2, 11
    call check
    pop
    pushg dirinfo[1]
    push "B.TXT"
    streq
    push2 1, 12
    call check
    pop
    pushg dirinfo[2]
    push "a.txt"
    streq
    push2 1, 13
    call check
    pop

    push "notes.dat"              ; 16 bytes: 4 units; a plain file
    callb get_fileinfo
    push2 1, 14
    call check
    pop
    pushg fileinfo[138]
    push2 4, 15
    call check
    pop
    pushg fileinfo[145]
    push2 0x20, 16
    call check
    pop

    push2 "*.dat", "key"          ; scrambled and back
    callb encode_file
    push2 1, 17
    call check
    pop
    push "notes.dat"
    callb get_fileinfo
    pop
    pushg fileinfo[138]           ; 8 signature bytes more
    push2 6, 18
    call check
    pop
    push2 "*.dat", "key"
    callb decode_file
    push2 1, 19
    call check
    pop
    push "*.txt"                  ; too small to compress: left alone
    callb compress_file
    push2 1, 20
    call check
    pop
    push "notes.dat"
    push back
    callbpop load
    push 21
    call same
    pop

    push 166                      ; a bad mode, its error ignored
    callbpop ignore_error
    push2 "notes.dat", "rb"
    callb fopen
    push2 0, 22
    call check
    pop
    push2 0, 0
    callbpop exit
    ret
end
