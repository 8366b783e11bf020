# What a MinGW build of the window loads beside it, and nothing more: Qt's Core, Gui and
# Widgets, the platform and style plugins, and the MinGW runtime DLLs Qt is linked against
# (those of the compiler building the program, which must be Qt's own MinGW). No image format
# plugin: the window reads no image files.

# Sets <prefix>_dlls, <prefix>_platform and <prefix>_style to the files, as generator
# expressions where Qt's targets name them.
function(brindlemoxel_windows_runtime_files prefix)
  set(dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The compiler names a file it does not know as it was given.
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${name}")
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND dlls "${found}")
  endforeach()
  # Qt 6.7 brought the modern style; before it the Vista style was Windows' own.
  if(TARGET Qt6::QModernWindowsStylePlugin)
    set(style Qt6::QModernWindowsStylePlugin)
  else()
    set(style Qt6::QWindowsVistaStylePlugin)
  endif()
  set(${prefix}_dlls ${dlls} PARENT_SCOPE)
  set(${prefix}_platform $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> PARENT_SCOPE)
  set(${prefix}_style $<TARGET_FILE:${style}> PARENT_SCOPE)
endfunction()

# The commands that copy dlls into dir and the plugins into its platforms\ and styles\.
function(brindlemoxel_copy_commands out dir dlls platform style)
  set(${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms ${dir}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platform} ${dir}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${style} ${dir}/styles
    PARENT_SCOPE)
endfunction()

# The program: its runtime beside it after every build, and installed with it.
function(brindlemoxel_deploy_windows target)
  brindlemoxel_windows_runtime_files(rt)
  brindlemoxel_copy_commands(copy $<TARGET_FILE_DIR:${target}> "${rt_dlls}" ${rt_platform} ${rt_style})
  add_custom_command(TARGET ${target} POST_BUILD ${copy} VERBATIM)
  install(FILES ${rt_dlls} DESTINATION .)
  install(FILES ${rt_platform} DESTINATION platforms)
  install(FILES ${rt_style} DESTINATION styles)
endfunction()

# The window's test programs in dir: the same, with QtTest and the offscreen platform.
function(brindlemoxel_test_runtime name dir)
  brindlemoxel_windows_runtime_files(rt)
  brindlemoxel_copy_commands(copy ${dir} "${rt_dlls};$<TARGET_FILE:Qt6::Test>" ${rt_platform} ${rt_style})
  add_custom_target(${name} ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${dir}/platforms
    VERBATIM)
endfunction()

# The program's icon in its resources, drawn from the one SVG: Explorer, the taskbar and the
# uninstall entry (DisplayIcon) show it, and Qt's window takes it. The caller enables RC.
# Without rsvg-convert and ImageMagick's convert the program is built without one.
function(brindlemoxel_windows_icon target svg)
  find_program(RSVG_CONVERT rsvg-convert)
  find_program(IMAGEMAGICK_CONVERT convert)
  if(NOT RSVG_CONVERT OR NOT IMAGEMAGICK_CONVERT)
    message(STATUS "No icon for ${target}: rsvg-convert and ImageMagick's convert draw it")
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
  set(pngs)
  # 16 x 16 has a drawing of its own beside the large one (name-16.svg), made for that grid.
  string(REGEX REPLACE "\\.svg$" "-16.svg" small_svg ${svg})
  foreach(size 16 24 32 48 256)
    set(drawing ${svg})
    if(size EQUAL 16 AND EXISTS ${small_svg})
      set(drawing ${small_svg})
    endif()
    add_custom_command(OUTPUT ${dir}/${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${size}.png ${drawing}
      DEPENDS ${drawing} VERBATIM)
    list(APPEND pngs ${dir}/${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${dir}/${target}.ico
    COMMAND ${IMAGEMAGICK_CONVERT} ${pngs} ${dir}/${target}.ico
    DEPENDS ${pngs} VERBATIM)
  # IDI_ICON1 is the name Qt looks for when the window has no icon of its own.
  file(WRITE ${dir}/${target}.rc "IDI_ICON1 ICON \"${dir}/${target}.ico\"\n")
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${dir}/${target}.ico)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
endfunction()
