# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages, compressed as Debian wants them: gzip -9n leaves out the file's name and time, so that two
# builds give the same bytes.
find_program(ZORVEL_GZIP gzip REQUIRED)

# The package's version is the changelog's latest entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zorvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with '${changelog_head}', not version ${PROJECT_VERSION}")
endif()

set(zorvel_compressed)
# zorvel_gzip(source output): output is source compressed.
function(zorvel_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND sh -c "\"$1\" -9nc \"$2\" >\"$3\"" sh ${ZORVEL_GZIP} ${source} ${output}
                     DEPENDS ${source} VERBATIM)
  set(zorvel_compressed ${zorvel_compressed} ${output} PARENT_SCOPE)
endfunction()

set(docs ${PROJECT_BINARY_DIR}/docs)
foreach(lang en ja)
  set(page_dir ${PROJECT_SOURCE_DIR}/data/man)
  set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  if(NOT lang STREQUAL en)
    set(page_dir ${page_dir}/${lang})
    set(man_dir ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
  # The page is stamped with the version; zorvel-open is described on the same page.
  configure_file(${page_dir}/zorvel.1 ${docs}/${lang}/zorvel.1 @ONLY)
  zorvel_gzip(${docs}/${lang}/zorvel.1 ${docs}/${lang}/zorvel.1.gz)
  file(CREATE_LINK zorvel.1.gz ${docs}/${lang}/zorvel-open.1.gz SYMBOLIC)
  install(FILES ${docs}/${lang}/zorvel.1.gz ${docs}/${lang}/zorvel-open.1.gz DESTINATION ${man_dir})
endforeach()
add_custom_target(documentation ALL DEPENDS ${zorvel_compressed})
