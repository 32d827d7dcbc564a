# The meeting SDK for the desktop meeting page: the npm project in web/meeting-sdk is installed
# exactly as its lock file says and bundled by esbuild into one browser script (global ChimeSDK),
# which the App embeds as the resource "assets/amazon-chime-sdk.min.js". The page inlines it in a
# script element, so the build fails when the bundle holds "</script" in any case.
#   talvio_meeting_sdk_resources(<variable>)   sets <variable> to the generated resource source
function(talvio_meeting_sdk_resources out_var)
  find_program(TALVIO_NPM npm REQUIRED)
  set(source ${PROJECT_SOURCE_DIR}/web/meeting-sdk)
  set(work ${CMAKE_BINARY_DIR}/meeting-sdk)
  set(bundle ${work}/amazon-chime-sdk.min.js)
  set(project_files ${source}/package.json ${source}/package-lock.json ${source}/entry.js
    ${source}/messaging-stub/index.js)

  # npm ci runs again only when the project or its lock file changes; install scripts stay off
  # (the bundler needs none).
  add_custom_command(
    OUTPUT ${work}/installed.stamp
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${source}/messaging-stub ${work}/messaging-stub
    COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${source}/entry.js ${work}
    COMMAND ${TALVIO_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${work}/installed.stamp
    WORKING_DIRECTORY ${work}
    DEPENDS ${project_files}
    COMMENT "Installing the meeting SDK's npm project"
    VERBATIM)
  add_custom_command(
    OUTPUT ${bundle}
    COMMAND ${work}/node_modules/.bin/esbuild entry.js --bundle --format=iife --global-name=ChimeSDK
      --platform=browser --minify --define:global=globalThis --legal-comments=eof --log-level=error
      --alias:@aws-sdk/client-chime-sdk-messaging=./messaging-stub/index.js --outfile=${bundle}.tmp
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=${bundle}.tmp -P ${PROJECT_SOURCE_DIR}/cmake/check_inline_script.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${bundle}.tmp ${bundle}
    WORKING_DIRECTORY ${work}
    DEPENDS ${work}/installed.stamp ${PROJECT_SOURCE_DIR}/cmake/check_inline_script.cmake
    COMMENT "Bundling the meeting SDK"
    VERBATIM)

  set(qrc ${work}/meeting_sdk.qrc)
  file(WRITE ${qrc} "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n"
    "    <file alias=\"assets/amazon-chime-sdk.min.js\">amazon-chime-sdk.min.js</file>\n"
    "  </qresource>\n</RCC>\n")
  # rcc runs here rather than through AUTORCC, which cannot wait for a file the build makes.
  set(resource ${work}/meeting_sdk_resource.cpp)
  add_custom_command(
    OUTPUT ${resource}
    COMMAND Qt6::rcc --name meeting_sdk --output ${resource} ${qrc}
    DEPENDS ${bundle} ${qrc}
    COMMENT "Embedding the meeting SDK"
    VERBATIM)
  set_source_files_properties(${resource} PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE SKIP_UNITY_BUILD_INCLUSION TRUE)
  set(${out_var} ${resource} PARENT_SCOPE)
endfunction()
