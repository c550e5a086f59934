# cmake -DTEMPLATE=<template.mdb> -DPROGRAM_DIR=<program folder> -P program_folder.cmake
file(MAKE_DIRECTORY ${PROGRAM_DIR}/databases ${PROGRAM_DIR}/plugins)
if(NOT EXISTS ${PROGRAM_DIR}/databases/Default.mdb)
  file(COPY_FILE ${TEMPLATE} ${PROGRAM_DIR}/databases/Default.mdb)
  # The site's codes are its user's alone.
  file(CHMOD ${PROGRAM_DIR}/databases/Default.mdb PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
