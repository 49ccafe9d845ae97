# The include check over a tiny tree made here: two layers (low <- high), a test program that
# links only the lower one through a fixture header, and a library outside the layers. The tree
# as first written follows the layers and passes; each wrong-way include added to it fails the
# check, which names the file, the include and why.
#
#   cmake -DCHECK=<cmake/CheckIncludes.cmake> -DWORK=<scratch folder> -P IncludeCheck_test.cmake
cmake_minimum_required(VERSION 3.25)

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

function(write path text)
  file(WRITE ${tree}/${path} "${text}\n")
endfunction()

write(layers.cmake "zarbuto_layer(lib_low src/low)\nzarbuto_layer(lib_high src/high lib_low)")
write(src/low/Low.h "#pragma once\n#include <string>\n#include \"Near.h\"")
write(src/low/Near.h "#pragma once")
write(src/low/Low.cpp "#include \"low/Low.h\"")
write(src/high/High.h "#pragma once\n#include \"low/Low.h\"")
write(src/high/main.cpp "#include \"high/High.h\"\n#include \"helper/Helper.h\"")
write(tools/helper/Helper.h "#pragma once\n#include \"low/Low.h\"")
write(tools/helper/Helper.cpp "#include \"helper/Helper.h\"")
write(tests/low/Fixture.h "#pragma once\n#include \"low/Low.h\"")
write(tests/low/Low_test.cpp "#include \"Fixture.h\"\n#include \"helper/Helper.h\"")
write(programs.cmake [=[
zarbuto_program(zarbuto_helper LINKS lib_low SOURCES tools/helper/Helper.cpp)
zarbuto_program(high_program LINKS lib_high lib_low zarbuto_helper SOURCES src/high/main.cpp)
zarbuto_program(low_tests LINKS lib_low zarbuto_helper SOURCES tests/low/Low_test.cpp)
zarbuto_program(plain_tests LINKS lib_low SOURCES tests/plain/Plain_test.cpp)
]=])
write(tests/plain/Plain_test.cpp "#include \"low/Low.h\"")

# Runs the check; `expected` is "" for a pass, else a text its failure must show.
function(expect case expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS=${tree}/layers.cmake
            -DPROGRAMS=${tree}/programs.cmake -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${case}: the check failed on a tree that follows the layers:\n${err}")
    endif()
  else()
    if(status EQUAL 0)
      message(FATAL_ERROR "${case}: the check passed; it should have refused it")
    endif()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${case}: the check's failure does not say \"${expected}\":\n${err}")
    endif()
  endif()
  message(STATUS "${case}: as expected")
endfunction()

expect("a tree that follows the layers" "")

write(src/low/Low.cpp "#include \"low/Low.h\"\n#include \"high/High.h\"")
expect("a lower source including a higher header"
  "src/low/Low.cpp includes \"high/High.h\": src/high comes after src/low in the layers")
write(src/low/Low.cpp "#include \"low/Low.h\"")

write(src/low/Near.h "#pragma once\n#include \"high/High.h\"")
expect("a lower header no source of its own includes"
  "src/low/Near.h includes \"high/High.h\": src/high comes after src/low")
write(src/low/Near.h "#pragma once")

write(src/low/Low.h "#pragma once\n#include \"helper/Helper.h\"")
expect("a layer including tool code"
  "src/low/Low.h includes \"helper/Helper.h\", which is tools/helper/, not a layer's code")
write(src/low/Low.h "#pragma once")

write(tests/low/Fixture.h "#pragma once\n#include \"high/High.h\"")
expect("a test fixture including a layer its program does not link"
  "tests/low/Fixture.h includes \"high/High.h\", but low_tests links nothing of src/high")
write(tests/low/Fixture.h "#pragma once\n#include \"low/Low.h\"")

write(tests/plain/Plain_test.cpp "#include \"helper/Helper.h\"")
expect("a test including a library outside the layers that it does not link"
  "tests/plain/Plain_test.cpp includes \"helper/Helper.h\", but plain_tests does not link tools/helper")
write(tests/plain/Plain_test.cpp "#include \"low/Low.h\"")

expect("the tree put right again" "")
