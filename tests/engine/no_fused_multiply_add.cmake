# Fails when the disassembly of LIBRARY holds a fused multiply-add or
# multiply-subtract (vfmadd, vfmsub, vfnmadd, vfnmsub, any form), or when it
# cannot be read: cmake -DOBJDUMP=... -DLIBRARY=... -P no_fused_multiply_add.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
                OUTPUT_VARIABLE disassembly RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT disassembly MATCHES "STENCIL")
  message(FATAL_ERROR "cannot disassemble ${LIBRARY} with ${OBJDUMP} (status ${status})")
endif()
string(REGEX MATCHALL "[^\n]*vfn?m(add|sub)[^\n]*" fused "${disassembly}")
list(LENGTH fused count)
if(count GREATER 0)
  list(SUBLIST fused 0 5 first)
  list(JOIN first "\n" first)
  message(FATAL_ERROR "${count} fused multiply-add instructions in ${LIBRARY}, as\n${first}")
endif()
message(STATUS "no fused multiply-add in ${LIBRARY}")
