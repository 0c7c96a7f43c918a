# Run by CPack on the package's staged files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): what Debian asks of a package beyond what the
# install rules put in place. Whatever those rules install is packed as it
# is, but for the manual pages, compressed here.
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(debian_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

# Every manual page compressed as Debian compresses its own: gzip -9n keeps
# no name or time stamp in the file, so the same page gives the same bytes.
file(GLOB_RECURSE pages "${prefix}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    debian_gzip("${page}")
  endif()
endforeach()

# The copyright file in Debian's machine-readable format; the page-text
# helper, where the package holds it, adds its own licence (GPL-3 as a whole).
set(doc "${prefix}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(READ "${CPACK_NB_PACKAGING_DIR}/copyright.in" copyright)
if(EXISTS "${prefix}/bin/number-bookmarks-page-text")
  file(READ "${CPACK_NB_PACKAGING_DIR}/copyright-page-text.in" more)
  string(APPEND copyright "\n${more}")
endif()
string(CONFIGURE "${copyright}" copyright @ONLY)
file(WRITE "${doc}/copyright" "${copyright}")

# The changelog Debian requires of a native package: one entry, the version
# built, dated when it was packed (or at SOURCE_DATE_EPOCH where that is set).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog" "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Version ${CPACK_PACKAGE_VERSION}, packaged from its sources by CPack.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
debian_gzip("${doc}/changelog")

# Whatever the umask, the modes Debian's packages have (CMakeLists.txt sets
# those of the directories the install rules make).
file(CHMOD "${prefix}/share/doc" "${doc}" PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
