# escdesk_link_hid(<target> system|sim)
# Binds the HID wrappers (escdesk_devlink_hid) of a program to the system
# hidapi (hidraw backend) or to the simulated devices of sim/, and the
# hot-plug monitor to the system libudev or to the simulator's notices.
function(escdesk_link_hid target kind)
  target_link_libraries(${target} PRIVATE escdesk_devlink_hid)
  if(kind STREQUAL "system")
    target_link_libraries(${target} PRIVATE PkgConfig::HIDAPI PkgConfig::UDEV)
  elseif(kind STREQUAL "sim")
    target_link_libraries(${target} PRIVATE escdesk_sim escdesk_sim_udev)
  else()
    message(FATAL_ERROR "escdesk_link_hid: kind must be system or sim, not '${kind}'")
  endif()
endfunction()
