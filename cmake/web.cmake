# The page: built by Vite into web/dist, every file brotli-compressed and compiled into the program.
find_program(NPM_EXECUTABLE npm REQUIRED)

file(GLOB_RECURSE TARVIK_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/src/*
  ${CMAKE_SOURCE_DIR}/web/public/*
)
set(TARVIK_WEB_INPUTS
  ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/package.json
  ${CMAKE_SOURCE_DIR}/web/vite.config.ts
  ${CMAKE_SOURCE_DIR}/web/tools/theme-colours.mjs
  ${CMAKE_SOURCE_DIR}/web/tools/project-version.mjs
  ${TARVIK_WEB_SOURCES}
)

# Built inside the build folder so that several build folders never share one output.
set(TARVIK_WEB_DIST ${CMAKE_BINARY_DIR}/web-dist)
set(TARVIK_WEB_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)
add_custom_command(
  OUTPUT ${TARVIK_WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env
          VITE_TARVIK_DATA_SITE_URL=${TARVIK_DATA_SITE_URL}
          VITE_TARVIK_TRADE_SITE_URL=${TARVIK_TRADE_SITE_URL}
          VITE_TARVIK_VERSION=${PROJECT_VERSION}
          VITE_TARVIK_DEFAULT_MODEL_SLUG=${TARVIK_DEFAULT_MODEL_SLUG}
          ${NPM_EXECUTABLE} exec --silent -- vite build --logLevel warn --outDir ${TARVIK_WEB_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${TARVIK_WEB_STAMP}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web
  DEPENDS ${TARVIK_WEB_INPUTS}
  COMMENT "Building the page (vite build)"
  VERBATIM
)

add_executable(tarvik_embed_assets tools/embed_assets.cpp)
target_link_libraries(tarvik_embed_assets PRIVATE PkgConfig::BROTLI)
target_compile_features(tarvik_embed_assets PRIVATE cxx_std_20)

set(TARVIK_WEB_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/web_assets.cpp)
add_custom_command(
  OUTPUT ${TARVIK_WEB_ASSETS_CPP}
  COMMAND tarvik_embed_assets ${TARVIK_WEB_DIST} ${TARVIK_WEB_ASSETS_CPP}
  DEPENDS ${TARVIK_WEB_STAMP} tarvik_embed_assets
  COMMENT "Embedding the page's files"
  VERBATIM
)

add_library(tarvik_web_assets STATIC ${TARVIK_WEB_ASSETS_CPP})
target_include_directories(tarvik_web_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
