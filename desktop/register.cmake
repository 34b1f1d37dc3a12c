# Run by `cmake --install` after the desktop files are in place: the file
# type into the prefix's MIME database, and the gdk-pixbuf loader into a
# loader cache. Installed into the system's own loader directory, the
# system's cache is brought up to date; under any other prefix, a cache
# beside the prefix's loaders lists the system's loaders and this one, for
# GDK_PIXBUF_MODULE_FILE to name.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

if(ZEDEZO_UPDATE_MIME_DATABASE)
  message(STATUS "Registering the MAG and MKI file types in ${CMAKE_INSTALL_PREFIX}/${ZEDEZO_MIME_DIR}")
  execute_process(COMMAND ${ZEDEZO_UPDATE_MIME_DATABASE} "${CMAKE_INSTALL_PREFIX}/${ZEDEZO_MIME_DIR}")
endif()

if(ZEDEZO_GDK_PIXBUF_QUERY_LOADERS AND ZEDEZO_GDK_PIXBUF_LOADER_DIR)
  set(loaders "${CMAKE_INSTALL_PREFIX}/${ZEDEZO_GDK_PIXBUF_LOADER_DIR}")
  if(loaders STREQUAL ZEDEZO_GDK_PIXBUF_SYSTEM_LOADERS)
    message(STATUS "Registering the MAG and MKI loader in the system's gdk-pixbuf loader cache")
    execute_process(COMMAND ${ZEDEZO_GDK_PIXBUF_QUERY_LOADERS} --update-cache)
  else()
    get_filename_component(cache "${loaders}/../loaders.cache" ABSOLUTE)
    message(STATUS "Writing the gdk-pixbuf loader cache ${cache}")
    file(GLOB system_loaders "${ZEDEZO_GDK_PIXBUF_SYSTEM_LOADERS}/*.so")
    execute_process(COMMAND ${ZEDEZO_GDK_PIXBUF_QUERY_LOADERS} ${system_loaders} "${loaders}/libpixbufloader-mag.so"
                    OUTPUT_FILE "${cache}")
  endif()
endif()
