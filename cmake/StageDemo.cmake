# Stages the demo game's sources for packing (cmake -P):
#   -DSRC=games/demo -DDST=<build>/games/demo-src -DZELANIM=<zelanim>
# Copies the game's files without its tools/ folder and without the animation
# descriptions, and builds each anim/NAME.txt into anim/NAME.b with zelanim,
# each NAME.anim.txt elsewhere (the built-in screens' folders under system/)
# into NAME.b beside it, and each folder of frames anim/NAME.frames into the
# motion movie anim/NAME.m (five frames a second).
file(REMOVE_RECURSE "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}" PATTERN "tools" EXCLUDE REGEX "/anim/[^/]*\\.txt$" EXCLUDE
     REGEX "\\.anim\\.txt$" EXCLUDE REGEX "/anim/[^/]*\\.frames$" EXCLUDE)
file(GLOB frameFolders LIST_DIRECTORIES true "${SRC}/anim/*.frames")
foreach(folder IN LISTS frameFolders)
  get_filename_component(stem "${folder}" NAME_WE)
  execute_process(COMMAND "${ZELANIM}" movie "${folder}" "${DST}/anim/${stem}.m" --fps 5 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelanim could not build ${folder}")
  endif()
endforeach()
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
