# korvane_add_dialog_resources(target): the utility dialog (102) and the hand cursor (106) as
# resources of the target's own module, from the one resource script src/dialog/resources/Korvane.rc,
# compiled once into the object library korvane_dialog_resources whose object each such module links:
#   Windows:  the script's compiled resources, which the linker puts into the DLL or program,
#             where FindResourceA, CreateDialogParamA and LoadCursorA find them.
#   elsewhere: the script compiled by the MinGW resource compiler (windres -O res); its bytes
#             become a C++ array that registers itself with the win32 stand-in as the module
#             loads (host/win32/include/ModuleResources.h).
set(KORVANE_DIALOG_RC ${CMAKE_SOURCE_DIR}/src/dialog/resources/Korvane.rc)
set(KORVANE_DIALOG_RC_INPUTS ${KORVANE_DIALOG_RC} ${CMAKE_SOURCE_DIR}/src/dialog/resources/HandPointer.cur
  ${CMAKE_SOURCE_DIR}/src/dialog/ControlIds.h)

if(WIN32)
  enable_language(RC)
  add_library(korvane_dialog_resources OBJECT ${KORVANE_DIALOG_RC})
  # The resource compiler reads the cursor file too, which CMake does not see for itself.
  set_source_files_properties(${KORVANE_DIALOG_RC} PROPERTIES OBJECT_DEPENDS "${KORVANE_DIALOG_RC_INPUTS}")
else()
  find_program(KORVANE_WINDRES NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres windres)
  if(NOT KORVANE_WINDRES)
    message(FATAL_ERROR "The MinGW resource compiler (x86_64-w64-mingw32-windres, Debian package "
                        "binutils-mingw-w64-x86-64) compiles the dialog resources; scripts/install-deps native installs it")
  endif()
  set(_out ${CMAKE_BINARY_DIR}/dialog-resources)
  # The script needs no Windows headers, so the native C compiler preprocesses it.
  add_custom_command(OUTPUT ${_out}/Korvane.res
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
    COMMAND ${KORVANE_WINDRES} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -O res ${KORVANE_DIALOG_RC} -o ${_out}/Korvane.res
    DEPENDS ${KORVANE_DIALOG_RC_INPUTS}
    COMMENT "Compiling the dialog and cursor resources"
    VERBATIM)
  add_custom_command(OUTPUT ${_out}/KorvaneResources.cpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_out}/Korvane.res -DOUTPUT=${_out}/KorvaneResources.cpp
            -P ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake
    DEPENDS ${_out}/Korvane.res ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake
    VERBATIM)
  add_library(korvane_dialog_resources OBJECT ${_out}/KorvaneResources.cpp)
  target_include_directories(korvane_dialog_resources PRIVATE ${CMAKE_SOURCE_DIR}/host/win32/include)
  set_target_properties(korvane_dialog_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

function(korvane_add_dialog_resources target)
  # The object itself, not an archive member, so the resources (and off Windows their
  # registration) are always linked in.
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:korvane_dialog_resources>)
endfunction()
