# The plug-ins' fuzz targets link what the plug-ins are made of.
foreach(suffix "" "_replay")
  if(TARGET pixbuf_loader_fuzz${suffix} AND TARGET zedezo_pixbuf_loader)
    target_link_libraries(pixbuf_loader_fuzz${suffix} PRIVATE zedezo_pixbuf_loader)
  endif()
  if(TARGET qt_handler_fuzz${suffix} AND TARGET zedezo_qt5_handler)
    target_link_libraries(qt_handler_fuzz${suffix} PRIVATE zedezo_qt5_handler)
  endif()
endforeach()
