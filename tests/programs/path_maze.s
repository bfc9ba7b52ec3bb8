; Path finding end to end on path_maze.map, made by deraz-kit from
; tests/data/path_maze.png: a ring of one-cell corridors around a block of
; walls, 5 x 6 cells of 10 units. A walker standing at the centre of cell
; (0,2) asks for the way to the centre of cell (4,2) in both modes, then
; for a destination walled in on all sides; lines and points are tested
; from the walker's position; an ignored error leaves 0.
; expect: 0
; player: --headless --frames 10

.include "check.inc"
global gmap
global way[20]
global done

process walker(x, y)
    ; uniform cost: over the top, 3 waypoints
    push2 1, 0
    pushg gmap
    push3 10, 45, 25
    push2 way, 20
    callb path_find
    push2 3, 10
    call check
    pop
    pushg way[0]
    push2 5, 11
    call check
    pop
    pushg way[1]
    push2 5, 12
    call check
    pop
    pushg way[2]
    push2 45, 13
    call check
    pop
    pushg way[3]
    push2 5, 14
    call check
    pop
    pushg way[4]
    push2 45, 15
    call check
    pop
    pushg way[5]
    push2 25, 16
    call check
    pop

    ; greedy: the later of two equal first steps is down, so the bottom way
    push2 0, 0
    pushg gmap
    push3 10, 45, 25
    push2 way, 20
    callb path_find
    push2 3, 20
    call check
    pop
    pushg way[0]
    push2 5, 21
    call check
    pop
    pushg way[1]
    push2 55, 22
    call check
    pop
    pushg way[2]
    push2 45, 23
    call check
    pop
    pushg way[3]
    push2 55, 24
    call check
    pop
    pushg way[4]
    push2 45, 25
    call check
    pop
    pushg way[5]
    push2 25, 26
    call check
    pop

    ; the middle of the block: every neighbour of its cell is a wall
    push2 1, 0
    pushg gmap
    push3 10, 25, 25
    push2 way, 20
    callb path_find
    push2 0, 30
    call check
    pop
    ; room for two waypoints only
    push2 1, 0
    pushg gmap
    push3 10, 45, 25
    push2 way, 5
    callb path_find
    push2 0, 31
    call check
    pop

    ; lines from (5,25): across the block, down the left corridor
    push 0
    pushg gmap
    push3 10, 45, 5
    callb path_line
    push2 0, 40
    call check
    pop
    push 0
    pushg gmap
    push3 10, 5, 55
    callb path_line
    push2 1, 41
    call check
    pop
    ; points: a corner cell, a wall, just off the right edge
    push 0
    pushg gmap
    push3 10, 49, 5
    callb path_free
    push2 1, 50
    call check
    pop
    push 0
    pushg gmap
    push3 10, 15, 15
    callb path_free
    push2 0, 51
    call check
    pop
    push 0
    pushg gmap
    push3 10, 50, 5
    callb path_free
    push2 0, 52
    call check
    pop

    ; tile 0 is error 151; ignored, the result is 0
    push 151
    callbpop ignore_error
    push2 1, 0
    pushg gmap
    push3 0, 45, 25
    push2 way, 20
    callb path_find
    push2 0, 60
    call check
    pop

    push done
    push 1
    assignpop
    ret
end

process main()
    push gmap
    push "path_maze.map"
    callb load_map
    assignpop
    pushg gmap
    push2 1000, 1
    call check
    pop
    push2 5, 25
    call walker
    pop
    pushg done
    push2 1, 2
    call check
    pop
    push2 "", 0
    callbpop exit
    ret
end
