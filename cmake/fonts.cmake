# The BIOS default fonts are converted at build time from Debian's console fonts into
# code page 437 order; no glyph data is kept in the repository. The VGA-style Greek set has
# nearly every code page 437 shape; the few it lacks come from the Uni2 set.
set(CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH "Directory of the PSF console fonts")
add_executable(psf_to_cp437 tools/fonts/psf_to_cp437.cpp src/platform/cp437.cpp)
target_include_directories(psf_to_cp437 PRIVATE src)
target_link_libraries(psf_to_cp437 PRIVATE z)
set(BIOS_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/bios_fonts.cpp)
set(BIOS_FONT_INPUTS
    ${CONSOLE_FONT_DIR}/FullGreek-VGA16.psf.gz ${CONSOLE_FONT_DIR}/FullGreek-VGA8.psf.gz
    ${CONSOLE_FONT_DIR}/Uni2-VGA16.psf.gz ${CONSOLE_FONT_DIR}/Uni2-VGA8.psf.gz)
add_custom_command(
  OUTPUT ${BIOS_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND psf_to_cp437 --bios ${CONSOLE_FONT_DIR}/FullGreek-VGA16.psf.gz
          ${CONSOLE_FONT_DIR}/FullGreek-VGA8.psf.gz ${BIOS_FONT_SOURCE}
          --fallback ${CONSOLE_FONT_DIR}/Uni2-VGA16.psf.gz
          --fallback ${CONSOLE_FONT_DIR}/Uni2-VGA8.psf.gz
  DEPENDS psf_to_cp437 ${BIOS_FONT_INPUTS}
  COMMENT "Converting the BIOS fonts from the console fonts")
