# The Windows build's link: every library static, and here the one list of the system libraries
# they need (SDL's window, sound and DirectX GUIDs, libopenmpt's COM and UUID calls, the sync
# link's Winsock).
set(ORVALIS_WIN_SYSTEM_LIBRARIES -lopengl32 -luser32 -lgdi32 -lwinmm -ldxguid -lole32 -lrpcrt4 -lws2_32)
string(JOIN " " CMAKE_CXX_STANDARD_LIBRARIES ${ORVALIS_WIN_SYSTEM_LIBRARIES})
string(JOIN " " CMAKE_C_STANDARD_LIBRARIES ${ORVALIS_WIN_SYSTEM_LIBRARIES})

# MinGW's own printf family (C99: %zu, %lld, and numbers written as on Linux), not msvcrt's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# GCC checks format(printf) attributes against msvcrt's printf on this target, which the define
# above replaced: the Linux build checks the same format strings against the same C99 printf.
add_compile_options(-Wno-format)

# pkg-config's Libs name only each library itself; a static link needs what they need, in order.
find_library(ORVALIS_WIN_SDLMAIN SDLmain REQUIRED)
find_library(ORVALIS_WIN_VORBIS vorbis REQUIRED)
find_library(ORVALIS_WIN_OGG ogg REQUIRED)
# sdl.pc's -Dmain=SDL_main would rename every main, also of programs that never include SDL.h
# (the renaming comes with SDL_main.h's C declaration).
get_target_property(sdl_options PkgConfig::SDL INTERFACE_COMPILE_OPTIONS)
list(REMOVE_ITEM sdl_options -Dmain=SDL_main)
set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_OPTIONS "" INTERFACE_COMPILE_OPTIONS "${sdl_options}"
                      INTERFACE_LINK_LIBRARIES "${SDL_LINK_LIBRARIES}")
set_property(TARGET PkgConfig::VORBISFILE APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             ${ORVALIS_WIN_VORBIS} ${ORVALIS_WIN_OGG})
set_property(TARGET PkgConfig::OPENMPT APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             PkgConfig::VORBISFILE ${ZLIB_LIBRARIES})

# The show is a program with a window (no console of its own); the tools are console programs.
# SDL.h renames the main of the programs that include it: SDLmain then calls it.
function(orvalis_windows_programs)
  if(TARGET brakmoor)
    set_target_properties(brakmoor PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  foreach(program brakmoor brakmoor-capture clockjitter)
    if(TARGET ${program})
      target_link_libraries(${program} PRIVATE mingw32 ${ORVALIS_WIN_SDLMAIN})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL orvalis_windows_programs)
