# bellwick_compile_skins(): compiles every skin source under data/skins/ with bellwick-skinc
# when the project builds. Each data/skins/<folder>/<Name>.xml becomes
# <build>/data/skins/<folder>/<Name>.skin (for a clock skin also bin/ and preview.bmp beside
# it), checked against every language file under data/ (data/**/*.lng). The target
# bellwick_skins, part of ALL, holds them; the tool's dependency file makes a change to any
# art file rebuild its skin. New sources are found at the next build (CONFIGURE_DEPENDS).
# A source whose folder holds "art.set" has its art drawn by code: bellwick-art draws the set
# named there into <build>/skin-art/<folder>/art/, beside a copy of the source, and that copy
# is compiled, so that the pictures always come from the drawing code.
function(bellwick_compile_skins)
  set(skins_folder ${PROJECT_SOURCE_DIR}/data/skins)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${skins_folder}/*.xml)
  file(GLOB_RECURSE languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.lng)
  set(language_arguments)
  foreach(language ${languages})
    list(APPEND language_arguments --language ${language})
  endforeach()
  set(outputs)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${skins_folder} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    get_filename_component(name ${relative} NAME_WLE)
    set(output_folder ${CMAKE_BINARY_DIR}/data/skins)
    if(folder)
      set(output_folder ${output_folder}/${folder})
    endif()
    set(output ${output_folder}/${name}.skin)
    # Outside data/, so that the compiled data folder holds only what the device gets.
    set(depfile ${CMAKE_BINARY_DIR}/skin-depfiles/${relative}.d)
    set(art_set_file ${skins_folder}/${folder}/art.set)
    if(folder AND EXISTS ${art_set_file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${art_set_file})
      file(STRINGS ${art_set_file} art_set LIMIT_COUNT 1)
      set(drawn_folder ${CMAKE_BINARY_DIR}/skin-art/${folder})
      add_custom_command(
        OUTPUT ${output}
        COMMAND bellwick-art ${art_set} ${drawn_folder}/art
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${drawn_folder}/${name}.xml
        COMMAND bellwick-skinc ${drawn_folder}/${name}.xml -o ${output} --depfile ${depfile} ${language_arguments}
        DEPENDS bellwick-art bellwick-skinc ${source} ${languages}
        DEPFILE ${depfile}
        COMMENT "Drawing and compiling skin ${relative}"
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT ${output}
        COMMAND bellwick-skinc ${source} -o ${output} --depfile ${depfile} ${language_arguments}
        DEPENDS bellwick-skinc ${source} ${languages}
        DEPFILE ${depfile}
        COMMENT "Compiling skin ${relative}"
        VERBATIM)
    endif()
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(bellwick_skins ALL DEPENDS ${outputs})
endfunction()
