# embed_binary(<target> <symbol> <file>): links the bytes of <file> into <target>
# as `extern "C" const unsigned char <symbol>[]` and `<symbol>_size`.
# The assembler's .incbin keeps large assets out of the C++ front end.
function(embed_binary target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${out}.in"
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_size
    .balign 16
${symbol}:
    .incbin \"${abs}\"
${symbol}_end:
    .byte 0
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${abs}" LANGUAGE C)
  target_sources(${target} PRIVATE "${out}")
endfunction()
