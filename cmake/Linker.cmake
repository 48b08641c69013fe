# Links with mold where the toolchain takes it: it links the test executables, with their debug
# information and sanitizer runtime, in a half to a third of the default linker's processor time.
# It runs unforked, so that the processor time of a build (CI's figure) includes its work.
# WRECKROOM_LINKER=default keeps the toolchain's own linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold WRECKROOM_CAN_LINK_WITH_MOLD)
if(WRECKROOM_CAN_LINK_WITH_MOLD)
  set(linker_by_default mold)
else()
  set(linker_by_default default)
endif()
set(WRECKROOM_LINKER ${linker_by_default} CACHE STRING "Linker: mold or default")
set_property(CACHE WRECKROOM_LINKER PROPERTY STRINGS mold default)
if(WRECKROOM_LINKER STREQUAL "mold")
  add_link_options(-fuse-ld=mold -Wl,--no-fork)
endif()
