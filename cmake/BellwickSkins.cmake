# bellwick_compile_skins(): compiles every skin source under data/skins/ with bellwick-skinc
# when the project builds. Each data/skins/<folder>/<Name>.xml becomes
# <build>/data/skins/<folder>/<Name>.skin (for a clock skin also bin/ and preview.bmp beside
# it), checked against every language file under data/ (data/**/*.lng). The target
# bellwick_skins, part of ALL, holds them; the tool's dependency file makes a change to any
# art file rebuild its skin. New sources are found at the next build (CONFIGURE_DEPENDS).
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
    add_custom_command(
      OUTPUT ${output}
      COMMAND bellwick-skinc ${source} -o ${output} --depfile ${depfile} ${language_arguments}
      DEPENDS bellwick-skinc ${source} ${languages}
      DEPFILE ${depfile}
      COMMENT "Compiling skin ${relative}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(bellwick_skins ALL DEPENDS ${outputs})
endfunction()
