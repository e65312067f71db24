# The installed layout (cmake --install BUILD --prefix PREFIX):
#   bin/zel, bin/zelpack, bin/zelanim, bin/zelvideo
#   share/zel/demo/              the bundled demo game, packed (zel runs it without arguments)
#   share/zel/fontconfig/        the font settings that map the games' face names
#   share/applications/zel.desktop and share/icons/hicolor/scalable/apps/zel.svg
# An installed zel finds its data through its own place (PREFIX/bin/../share/zel),
# so the prefix can be moved; games installed there keep the player's settings
# and saves in $XDG_DATA_HOME/zel/<game>/.
include(GNUInstallDirs)

install(TARGETS zel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The video decoder module: zel looks for it in PREFIX/lib/zel (bin/../lib/zel).
install(TARGETS zel_video_decoder LIBRARY DESTINATION lib/zel)
foreach(tool zelpack zelanim zelvideo)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/data/fontconfig/zel-fonts.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/zel/fontconfig)

if(TARGET zel_demo)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/games/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zel/demo
          PATTERN "SaveData" EXCLUDE
          PATTERN "ERRORLOG.txt" EXCLUDE
          PATTERN "config.txt" EXCLUDE)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
