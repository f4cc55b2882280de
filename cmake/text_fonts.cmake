# The magazine's twelve text fonts are made at build time from Debian's console fonts
# (console-setup-linux and console-data) and restyled by psf_to_cp437; no glyph data is kept in
# the repository. Include after fonts.cmake, which defines the converter.
target_sources(psf_to_cp437 PRIVATE tools/fonts/font_styles.cpp)
set(TEXT_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/text_fonts.cpp)
# The files that tools/fonts/font_styles.cpp names for the fonts.
set(TEXT_FONT_INPUTS
    ${CONSOLE_FONT_DIR}/FullGreek-VGA16.psf.gz ${CONSOLE_FONT_DIR}/Uni2-VGA16.psf.gz
    ${CONSOLE_FONT_DIR}/FullGreek-Fixed16.psf.gz ${CONSOLE_FONT_DIR}/Uni2-Fixed16.psf.gz
    ${CONSOLE_FONT_DIR}/FullGreek-Terminus16.psf.gz ${CONSOLE_FONT_DIR}/Uni2-Terminus16.psf.gz
    ${CONSOLE_FONT_DIR}/FullGreek-TerminusBold16.psf.gz
    ${CONSOLE_FONT_DIR}/Uni2-TerminusBold16.psf.gz
    ${CONSOLE_FONT_DIR}/grcourier.psf.gz ${CONSOLE_FONT_DIR}/gr737-9x16-medieval.psf.gz
    ${CONSOLE_FONT_DIR}/ka8x16thin-1.psf.gz)
add_custom_command(
  OUTPUT ${TEXT_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND psf_to_cp437 --text-fonts ${CONSOLE_FONT_DIR} ${TEXT_FONT_SOURCE}
  DEPENDS psf_to_cp437 ${TEXT_FONT_INPUTS}
  COMMENT "Making the text fonts from the console fonts")
