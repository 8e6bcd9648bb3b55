# The browser build (emscripten). scripts/web configures it with TWINPIX_WEB_PREFIXES, the folders
# of the C libraries built from Debian's sources, and TWINPIX_WEB_ASSETS, the native tools' content.
# The rooms are those of the desktop build; the few sources that stand on desktop libraries (curl,
# FFmpeg, libpq, D-Bus) give way to their counterparts in src/platform/web.
set(TWINPIX_WEB_PREFIXES "" CACHE STRING "library prefixes, ;-separated")
set(TWINPIX_WEB_ASSETS "" CACHE PATH "the content packed into the page")

# The game throws and catches C++ exceptions; emscripten leaves them out unless asked.
set(_web_flags -pthread -fexceptions)
add_compile_options(${_web_flags} -Wall -Wextra -Wno-unused-parameter)
add_compile_definitions(SPDLOG_FMT_EXTERNAL SPDLOG_HEADER_ONLY FMT_HEADER_ONLY)
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/src/platform/web/include)
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web/include/web_compat.h")

add_library(web_deps INTERFACE)
foreach(_p ${TWINPIX_WEB_PREFIXES})
  target_include_directories(web_deps SYSTEM INTERFACE ${_p}/include)
  if(EXISTS ${_p}/include/SDL2)
    target_include_directories(web_deps SYSTEM INTERFACE ${_p}/include/SDL2)
  endif()
  if(EXISTS ${_p}/include/freetype2)
    target_include_directories(web_deps SYSTEM INTERFACE ${_p}/include/freetype2)
  endif()
endforeach()
# Static libraries in link order: users before what they use.
foreach(_lib SDL2_ttf SDL2_mixer SDL2 freetype re2 sodium sqlite3 png16 jpeg deflate z)
  find_library(_web_${_lib} NAMES ${_lib} lib${_lib}.a PATHS ${TWINPIX_WEB_PREFIXES} PATH_SUFFIXES lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  target_link_libraries(web_deps INTERFACE ${_web_${_lib}})
endforeach()
target_link_libraries(web_deps INTERFACE ${_web_flags})
foreach(_alias SDL2 CAIRO CURL SQLITE SODIUM PNG JPEG DEFLATE FFMPEG LIBPQ DBUS RE2)
  add_library(PkgConfig::${_alias} ALIAS web_deps)
endforeach()
add_library(spdlog::spdlog ALIAS web_deps)
add_library(nlohmann_json::nlohmann_json ALIAS web_deps)
add_library(Threads::Threads ALIAS web_deps)

set(_web_src ${CMAKE_SOURCE_DIR}/src/platform/web)
# Desktop sources left out of the page, each with its counterpart in src/platform/web.
set(_web_left_out
  store/pg_store.cpp                       # PostgreSQL: the page stores in SQLite alone
  platform/media/video_decoder.cpp         # FFmpeg: no video in the page
  platform/net/http_client.cpp             # curl: the browser's fetch
  platform/gallery/desktop_chooser.cpp)    # D-Bus portal, zenity, kdialog

function(twinpix_room target folder)
  cmake_parse_arguments(PARSE_ARGV 2 R "" "" "USES;LIBS")
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${_root}/${folder} SYMBOLIC)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(_out ${_web_left_out})
    list(REMOVE_ITEM _srcs ${CMAKE_SOURCE_DIR}/src/${_out})
  endforeach()
  file(GLOB _web CONFIGURE_DEPENDS ${_web_src}/${target}/*.cpp)
  list(APPEND _srcs ${_web})
  if(_srcs)
    add_library(${target} STATIC ${_srcs})
    set(_scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${target} ${_scope} ${_root})
  target_link_libraries(${target} ${_scope} ${R_USES} ${R_LIBS} web_deps)
endfunction()

# The same rooms and edges as src/CMakeLists.txt.
twinpix_room(store store LIBS PkgConfig::SQLITE)
twinpix_room(platform_core platform/core)
target_compile_definitions(platform_core PUBLIC TWINPIX_VERSION="${PROJECT_VERSION}")
twinpix_room(platform_media platform/media USES platform_core)
twinpix_room(platform_storage platform/storage USES platform_core)
twinpix_room(platform_net platform/net USES platform_core)
target_link_options(platform_net INTERFACE -sFETCH=1)
twinpix_room(platform_audio platform/audio USES platform_core)
twinpix_room(platform_ui platform/ui USES platform_core platform_media)
twinpix_room(platform_render platform/render USES platform_core platform_media platform_ui)
twinpix_room(platform_resources platform/resources USES platform_core platform_media platform_audio)
twinpix_room(platform_device platform/device USES platform_core platform_storage)
twinpix_room(platform_analytics platform/analytics USES platform_core platform_storage)
twinpix_room(platform_ads platform/ads USES platform_core platform_ui platform_audio
  platform_resources platform_storage)
twinpix_room(platform_backend platform/backend USES platform_core platform_storage platform_net store)
twinpix_room(platform_gallery platform/gallery USES platform_core platform_media platform_storage platform_ui)
twinpix_room(platform_app platform/app USES platform_core platform_media platform_storage
  platform_net platform_audio platform_ui platform_render platform_resources platform_device
  platform_analytics platform_ads platform_backend platform_gallery)

twinpix_room(game_ads ads USES platform_core platform_storage platform_ads)
twinpix_room(game_state state USES platform_core platform_media platform_storage platform_audio
  platform_ui platform_resources platform_device)
twinpix_room(game_backend backend USES game_state platform_core platform_media platform_storage
  platform_device platform_analytics platform_backend platform_net platform_ui)
twinpix_room(game_social social USES game_state game_backend platform_core platform_storage
  platform_backend platform_media platform_ui platform_net platform_gallery)
target_link_libraries(game_backend PRIVATE game_social)
twinpix_room(game_content content USES game_state platform_core platform_media platform_storage
  platform_net platform_ui platform_device)
twinpix_room(game_gameplay gameplay USES game_state game_content game_backend game_social game_ads
  platform_core platform_media platform_storage platform_audio platform_ui platform_resources
  platform_device)
target_link_libraries(game_state PRIVATE game_gameplay)
target_link_libraries(game_content PRIVATE game_gameplay)
twinpix_room(game_shell shell USES game_state game_content game_backend game_social game_ads platform_core
  platform_media platform_storage platform_net platform_audio platform_ui platform_device)
twinpix_room(game_legacy_board legacy_board USES game_state platform_core platform_storage platform_net
  platform_ui)
twinpix_room(game_scenes scenes USES game_shell game_legacy_board game_state game_content game_gameplay
  game_backend game_social game_ads platform_core platform_media platform_storage platform_audio
  platform_ui platform_resources)

# The page: the game's main() with the browser's start-up, its data packed in.
add_executable(twinpix ${CMAKE_SOURCE_DIR}/apps/twinpix_main.cpp ${_web_src}/web_main.cpp)
set_target_properties(twinpix PROPERTIES OUTPUT_NAME twinpix SUFFIX .js)
set_source_files_properties(${CMAKE_SOURCE_DIR}/apps/twinpix_main.cpp PROPERTIES COMPILE_DEFINITIONS main=twinpix_game_main)
set_property(TARGET twinpix APPEND PROPERTY LINK_DEPENDS ${_web_src}/web_pre.js)
target_link_libraries(twinpix PRIVATE game_scenes platform_app)
target_link_options(twinpix PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=24 -sEXIT_RUNTIME=0
  -sFETCH=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2 -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_twinpix_web_fs_ready,_twinpix_web_run,_twinpix_web_find,_twinpix_web_tree,_twinpix_web_frame_stats -sEXPORTED_RUNTIME_METHODS=FS,ccall,allocateUTF8
  -lidbfs.js "SHELL:--preload-file ${TWINPIX_WEB_ASSETS}@/assets"
  # The fonts the game finds on a Debian desktop, at the same place in the page's files.
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/wqy/wqy-microhei.ttc@/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
  "SHELL:--pre-js ${_web_src}/web_pre.js"
  # What SDL's browser audio calls into (a response file: the names start with "$").
  @${_web_src}/link.rsp)
