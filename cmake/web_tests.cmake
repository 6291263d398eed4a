# Tests of the web build, run by the desktop suite: they use the web build in
# BLASTLINE_WEB_BUILD (made by tools/web-deps and the web preset; .ci/run makes
# it first) and skip with a note where there is none, unless
# BLASTLINE_WEB_REQUIRED is set in the environment (CI), where they fail.
set(BLASTLINE_WEB_BUILD "${CMAKE_SOURCE_DIR}/build-web/web" CACHE PATH "The web build's served folder")
set(BLASTLINE_WEB_NODE "${CMAKE_SOURCE_DIR}/build-web/node" CACHE PATH "The web build's node program's folder")
set(BLASTLINE_WEB_CACHE "${CMAKE_SOURCE_DIR}/.cache/web" CACHE PATH "tools/web-deps' cache folder")
find_program(NODE_EXE node)
if(NODE_EXE)
  add_test(NAME web.NodeReportMatchesDesktop
           COMMAND ${NODE_EXE} --no-experimental-fetch ${CMAKE_SOURCE_DIR}/tests/web/node_report.mjs
                   $<TARGET_FILE:blastline> ${BLASTLINE_WEB_NODE}/blastline_node.js ${CMAKE_SOURCE_DIR}/tests/fixtures/web)
  set_tests_properties(web.NodeReportMatchesDesktop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The page in headless chromium on 127.0.0.1 (its menu screenshot is left in the build folder).
  add_test(NAME web.BrowserPlaysThePage
           COMMAND ${NODE_EXE} ${CMAKE_SOURCE_DIR}/tests/web/browser_test.mjs ${BLASTLINE_WEB_BUILD} ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR})
  set_tests_properties(web.BrowserPlaysThePage PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 PROCESSORS 2
                       ENVIRONMENT "BLASTLINE_WEB_CACHE=${BLASTLINE_WEB_CACHE}")
  # The served folder as the web gets it: its files, headers, sounds, offline play and a new version.
  add_test(NAME web.ServedFolderPlaysOffline
           COMMAND ${NODE_EXE} ${CMAKE_SOURCE_DIR}/tests/web/served_test.mjs ${BLASTLINE_WEB_BUILD} ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR})
  set_tests_properties(web.ServedFolderPlaysOffline PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 PROCESSORS 2
                       ENVIRONMENT "BLASTLINE_WEB_CACHE=${BLASTLINE_WEB_CACHE}")
endif()
# The page's server and the folder's build steps (Python with Debian's aiohttp and
# fontTools; no web build needed).
add_test(NAME web.ServerServesTheFolder COMMAND ${CMAKE_SOURCE_DIR}/tests/web/serve_test.py ${CMAKE_SOURCE_DIR})
set_tests_properties(web.ServerServesTheFolder PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_test(NAME web.FontsAreCutToTheGamesTexts COMMAND ${CMAKE_SOURCE_DIR}/tests/web/font_subset_test.py ${CMAKE_SOURCE_DIR})
set_tests_properties(web.FontsAreCutToTheGamesTexts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
