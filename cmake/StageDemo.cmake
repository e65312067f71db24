# Stages the demo game's sources for packing (cmake -P):
#   -DSRC=games/demo -DDST=<build>/games/demo-src -DZELANIM=<zelanim>
# Copies the game's files without its tools/ folder and without the animation
# descriptions, and builds each anim/NAME.txt into anim/NAME.b with zelanim,
# and each NAME.anim.txt elsewhere (the built-in screens' folders under
# system/) into NAME.b beside it.
file(REMOVE_RECURSE "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}" PATTERN "tools" EXCLUDE REGEX "/anim/[^/]*\\.txt$" EXCLUDE
     REGEX "\\.anim\\.txt$" EXCLUDE)
file(GLOB descriptions "${SRC}/anim/*.txt")
foreach(desc IN LISTS descriptions)
  get_filename_component(stem "${desc}" NAME_WE)
  execute_process(COMMAND "${ZELANIM}" build "${desc}" "${DST}/anim/${stem}.b" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelanim could not build ${desc}")
  endif()
endforeach()
file(GLOB_RECURSE screenDescriptions RELATIVE "${SRC}" "${SRC}/system/*.anim.txt")
foreach(desc IN LISTS screenDescriptions)
  string(REGEX REPLACE "\\.anim\\.txt$" ".b" out "${desc}")
  execute_process(COMMAND "${ZELANIM}" build "${SRC}/${desc}" "${DST}/${out}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelanim could not build ${desc}")
  endif()
endforeach()
